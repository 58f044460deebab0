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
docs=usr/share/doc/verse-drill
files="usr/bin/verse-drill usr/share/man/man1/verse-drill.1.gz $docs/README.md $docs/using.md
$docs/terminal.md $docs/web.md $docs/copyright $docs/changelog.gz"
for file in $files; do
  [ -f "$work/root/$file" ] || { echo "the package lacks $file"; exit 1; }
done
# Those files and no others: the removal of an install into /usr/local (doc/packaging.md)
# names them.
echo "$files" | tr ' ' '\n' > "$work/files"
others=$(cd "$work/root" && find . -type f | sed 's|^\./||' | grep -vxF -f "$work/files") || true
[ -z "$others" ] || { echo "the package holds more files than doc/packaging.md names:"; echo "$others"; exit 1; }
# Every link between the installed documents leads to a file the package holds, and to a
# heading there (GitHub's anchors: the heading in lower case, without its punctuation,
# blanks as -).
for document in "$work/root/$docs"/*.md; do
  grep -o '](\([^)#:]*\)\(#[^)]*\)\{0,1\})' "$document" | sed 's/^](//; s/)$//' > "$work/links" || true
  while IFS= read -r link; do
    target=${link%%#*} anchor=${link#"$target"}
    [ -n "$target" ] || target=$(basename "$document")
    path="$(dirname "$document")/$target"
    name=${document#"$work/root/"}
    [ -f "$path" ] || { echo "the installed $name links to $link, which the package does not hold"; exit 1; }
    [ -z "$anchor" ] || sed -n 's/^#\{1,6\} //p' "$path" | tr 'A-Z' 'a-z' |
      sed 's/[^a-z0-9 _-]//g; s/ /-/g' | grep -qx "${anchor#\#}" ||
      { echo "the installed $name links to $link, a heading that is not there"; exit 1; }
  done < "$work/links"
done
# No file of the package is dated later than SOURCE_DATE_EPOCH, or where that is not set
# the sources' date: the last commit's, or without git that of CMakeLists.txt (a source
# tarball's files all carry its date).
source=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
epoch=${SOURCE_DATE_EPOCH:-$(git -C "$source" log -1 --format=%ct 2> /dev/null ||
  date -r "$source/CMakeLists.txt" +%s)}
newest=$(dpkg-deb --fsys-tarfile "$package" | tar -tv --full-time | awk '{ print $4 " " $5 }' |
  sort | tail -n 1)
if [ "$(date -u -d "$newest" +%s)" -gt "$epoch" ]; then
  echo "the package holds a file dated $newest, later than the sources' date" \
    "$(date -u -d "@$epoch" '+%Y-%m-%d %H:%M:%S') that SOURCE_DATE_EPOCH defaults to:" \
    "its bytes would depend on when it was built"
  exit 1
fi
# changelog.gz holds CHANGELOG.md's released entries, item for item, and nothing of its
# Unreleased section.
awk '/^## [0-9]/ { released = 1 } released && /^- / { print substr($0, 3) }' "$source/CHANGELOG.md" \
  > "$work/released"
gzip -dc "$work/root/$docs/changelog.gz" | sed -n 's/^  \* //p' > "$work/packaged"
if ! cmp -s "$work/released" "$work/packaged"; then
  echo "changelog.gz's items differ from those of CHANGELOG.md's releases (< CHANGELOG.md, > changelog.gz):"
  diff "$work/released" "$work/packaged" || true
  exit 1
fi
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
