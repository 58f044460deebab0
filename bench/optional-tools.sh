# Sourced by the timing scripts: prints the optional tools that are installed, whose tests
# run only where they are and make much of the test time. Arguments: further tools to look for.
print_optional_tools() {
  present=""
  for tool in tmux valgrind zsh mksh groff mandoc dpkg-deb lintian "$@"; do
    command -v "$tool" > /dev/null 2>&1 && present="$present $tool"
  done
  # pyte as the tests find it: in the first python3 on the PATH, or else in Debian's.
  for python in python3 /usr/bin/python3; do
    "$python" -c "import pyte" 2> /dev/null && { present="$present pyte"; break; }
  done
  echo "optional tools present:${present:- none}"
}
