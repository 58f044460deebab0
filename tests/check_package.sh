#!/bin/sh
# The Debian package: built from the test build, its metadata checked, unpacked, and the
# packaged program run through one transcript; then built twice more from copies of the
# source in other folders, with other umasks, to check that its bytes are the same, that
# lintian finds nothing to report, and that the program is hardened.
set -eu
build=$1 transcripts=$2 contact=$3 source=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/verse-drill_*.deb)
for field in Package Version Section Description Maintainer Depends; do
  value=$(dpkg-deb -f "$package" "$field")
  [ -n "$value" ] || { echo "the package has no $field"; exit 1; }
  echo "$field: $value" | head -n 1
done
[ "$(dpkg-deb -f "$package" Package)" = verse-drill ]
dpkg-deb -f "$package" Maintainer | grep -qF "<$contact>"
# The program needs the C library alone: no C++ runtime, no other library.
depends=$(dpkg-deb -f "$package" Depends)
echo "$depends" | grep -Eqx 'libc6 \(>= [0-9.~]+\)' || { echo "depends on more than libc6: $depends"; exit 1; }
dpkg-deb -x "$package" "$work/root"
for file in usr/bin/verse-drill usr/share/man/man1/verse-drill.1.gz usr/share/doc/verse-drill/README.md \
            usr/share/doc/verse-drill/copyright usr/share/doc/verse-drill/changelog.gz; do
  [ -f "$work/root/$file" ] || { echo "the package lacks $file"; exit 1; }
done
needed=$(objdump -p "$work/root/usr/bin/verse-drill" | awk '$1 == "NEEDED" { print $2 }')
[ "$needed" = libc.so.6 ] || { echo "the program needs more than libc.so.6:"; echo "$needed"; exit 1; }
VERSE_DRILL_PROGRAM="$work/root/usr/bin/verse-drill" \
  "$transcripts" --gtest_filter=Transcript.EveryCommandInOneSession

# Two release packages (the default build type) from two folders, the second with a blank
# in its path, under two umasks, with one SOURCE_DATE_EPOCH.
export SOURCE_DATE_EPOCH=1766361600
build_package() {  # source copy, build folder, umask
  mkdir -p "$1"
  (cd "$source" && git ls-files -z --cached --others --exclude-standard | xargs -0 cp --parents -t "$1")
  (umask "$3" && cmake -S "$1" -B "$2" -G Ninja -DVERSE_DRILL_TESTS=OFF \
     -DVERSE_DRILL_CONTACT="$contact" > "$work/configure.log" 2>&1 &&
   cmake --build "$2" > "$work/build.log" 2>&1 &&
   cd "$2" && cpack -G DEB > "$work/cpack.log" 2>&1) ||
    { cat "$work/configure.log" "$work/build.log" "$work/cpack.log"; exit 1; }
}
build_package "$work/one/source" "$work/one/build" 022
build_package "$work/two words/source" "$work/two words/build here" 077
first=$(ls "$work"/one/build/verse-drill_*.deb)
second=$(ls "$work/two words/build here"/verse-drill_*.deb)
cmp "$first" "$second" || { echo "the package's bytes depend on the folder or the umask"; exit 1; }
if dpkg-deb -c "$first" | grep '^d' | grep -v '^drwxr-xr-x'; then
  echo "a folder in the package is not 0755"
  exit 1
fi
echo "two builds, one package: $(wc -c < "$first") bytes"

if command -v lintian > /dev/null; then
  # Pedantic tags count as much as errors and warnings; informational ones are shown.
  lintian --pedantic --info "$first" 2>&1 | grep -v 'running with root privileges' > "$work/lintian" || true
  cat "$work/lintian"
  if grep -q '^[EWP]:' "$work/lintian"; then
    echo "lintian reports on the package"
    exit 1
  fi
fi
if command -v hardening-check > /dev/null; then
  dpkg-deb -x "$first" "$work/release"
  # Control-flow protection is not among Debian 12's hardening flags for this machine.
  hardening-check --nocfprotection "$work/release/usr/bin/verse-drill"
fi
echo "package checked"
