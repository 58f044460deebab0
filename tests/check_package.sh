#!/bin/sh
# The Debian package of a build: made by CPack, its metadata checked, unpacked, and the
# packaged program run through one transcript, under the launcher's words where they are
# given (for a program of another machine). With --release, the package of a release build
# is checked by lintian and hardening-check too (check_release_package.sh).
# Usage: check_package.sh [--release] build transcript-tests contact [launcher words]
set -eu
release=
if [ "$1" = --release ]; then
  release=yes
  shift
fi
build=$1 transcripts=$2 contact=$3
shift 3
. "$(dirname "$0")/package_tools.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work" > "$work/cpack.log" 2>&1 ||
  { cat "$work/cpack.log"; exit 1; }
package=$(ls "$work"/verse-drill_*.deb)
for field in Package Version Architecture Section Description Maintainer Depends; do
  value=$(dpkg-deb -f "$package" "$field")
  [ -n "$value" ] || { echo "the package has no $field"; exit 1; }
  echo "$field: $value" | head -n 1
done
[ "$(dpkg-deb -f "$package" Package)" = verse-drill ]
dpkg-deb -f "$package" Maintainer | grep -qF "<$contact>"
case $package in
*_"$(dpkg-deb -f "$package" Architecture)".deb) ;;
*) echo "the file name $package does not name the package's architecture"; exit 1 ;;
esac
# The program needs the C library alone: no C++ runtime, no other library.
depends=$(dpkg-deb -f "$package" Depends)
echo "$depends" | grep -Eqx 'libc6 \(>= [0-9.~]+\)' || { echo "depends on more than libc6: $depends"; exit 1; }
dpkg-deb -x "$package" "$work/root"
for file in usr/bin/verse-drill usr/share/man/man1/verse-drill.1.gz usr/share/doc/verse-drill/README.md \
            usr/share/doc/verse-drill/copyright usr/share/doc/verse-drill/changelog.gz; do
  [ -f "$work/root/$file" ] || { echo "the package lacks $file"; exit 1; }
done
# Those files and no others: the removal of an install into /usr/local (doc/packaging.md)
# names them.
others=$(cd "$work/root" && find . -type f | sed 's|^\./||' | grep -vxF \
  -e usr/bin/verse-drill -e usr/share/man/man1/verse-drill.1.gz \
  -e usr/share/doc/verse-drill/README.md -e usr/share/doc/verse-drill/copyright \
  -e usr/share/doc/verse-drill/changelog.gz) || true
[ -z "$others" ] || { echo "the package holds more files than doc/packaging.md names:"; echo "$others"; exit 1; }
# readelf reads the program of any machine. On arm64, armhf and riscv64 the dynamic loader,
# also libc6's, holds the stack protector's guard: ld-linux-aarch64.so.1 and the like.
needed=$(readelf -dW "$work/root/usr/bin/verse-drill" | sed -n 's/.*(NEEDED).*\[\(.*\)\]$/\1/p' |
  grep -v '^ld-linux[-a-z0-9_]*\.so\.[0-9]*$')
[ "$needed" = libc.so.6 ] || { echo "the program needs more than libc.so.6:"; echo "$needed"; exit 1; }
VERSE_DRILL_PROGRAM="$work/root/usr/bin/verse-drill" VERSE_DRILL_LAUNCHER="$*" \
  "$transcripts" --gtest_filter=Transcript.EveryCommandInOneSession

if [ -n "$release" ]; then
  sh "$(dirname "$0")/check_release_package.sh" "$package"
fi
echo "package checked"
