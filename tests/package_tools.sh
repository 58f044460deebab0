# Sourced by the package checks: without what making a Debian package needs there is
# nothing to check, so the check ends with status 77 (a skip, where CTest is told so) and
# says what to install.
missing_tools= missing_packages=
for tool in file dpkg-shlibdeps dpkg-deb; do
  if ! command -v "$tool" > /dev/null; then
    missing_tools="$missing_tools $tool"
    case $tool in
    file) missing_packages="$missing_packages file" ;;
    *) case $missing_packages in *dpkg-dev*) ;; *) missing_packages="$missing_packages dpkg-dev" ;; esac ;;
    esac
  fi
done
if [ -n "$missing_tools" ]; then
  echo "not checked: making a package needs$missing_tools; on Debian: sudo apt-get install --no-install-recommends$missing_packages"
  exit 77
fi
