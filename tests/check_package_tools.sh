#!/bin/sh
# Making a Debian package without the tools it needs stops, and names them and the Debian
# packages that hold them: CPack is run with a PATH that holds none of them, then one that
# holds a stand-in for `file` alone.
# Usage: check_package_tools.sh cpack build
set -eu
cpack=$1 build=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/none" "$work/file-alone"
printf '#!/bin/sh\nexit 0\n' > "$work/file-alone/file"
chmod +x "$work/file-alone/file"

expect_refusal() {  # PATH, what the message must name, what it must not
  if PATH=$1 "$cpack" --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" \
    > "$work/log" 2>&1; then
    cat "$work/log"
    echo "a package was made with PATH=$1"
    exit 1
  fi
  # CMake wraps its messages: the words are compared with the lines joined.
  message=$(tr '\n' ' ' < "$work/log" | tr -s ' ')
  case $message in
  *"$2"*) ;;
  *) cat "$work/log"; echo "the refusal does not name: $2"; exit 1 ;;
  esac
  if [ -n "$3" ]; then
    case $message in
    *"$3"*) cat "$work/log"; echo "the refusal names what is there: $3"; exit 1 ;;
    esac
  fi
  if ls "$work/out"/*.deb > /dev/null 2>&1; then
    echo "a refused package was written all the same"
    exit 1
  fi
}
expect_refusal "$work/none" "needs file, dpkg-shlibdeps, dpkg-deb" ""
expect_refusal "$work/none" "sudo apt-get install --no-install-recommends file dpkg-dev" ""
expect_refusal "$work/file-alone" "needs dpkg-shlibdeps, dpkg-deb," "needs file"
expect_refusal "$work/file-alone" "--no-install-recommends dpkg-dev" "recommends file"
echo "a package without its tools is refused, and they are named"
