#!/bin/sh
# Builds the Debian package, checks its metadata, unpacks it and runs the packaged
# program through one transcript.
set -eu
build=$1 transcripts=$2 contact=$3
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
for file in usr/bin/verse-drill usr/share/man/man1/verse-drill.1.gz usr/share/doc/verse-drill/README.md; do
  [ -f "$work/root/$file" ] || { echo "the package lacks $file"; exit 1; }
done
needed=$(objdump -p "$work/root/usr/bin/verse-drill" | awk '$1 == "NEEDED" { print $2 }')
[ "$needed" = libc.so.6 ] || { echo "the program needs more than libc.so.6:"; echo "$needed"; exit 1; }
VERSE_DRILL_PROGRAM="$work/root/usr/bin/verse-drill" \
  "$transcripts" --gtest_filter=Transcript.EveryCommandInOneSession
