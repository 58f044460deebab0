#!/bin/sh
# The release's bytes depend on its source alone: the source tarball is made from this
# source, unpacked in two folders (the second with a blank in its path), and a release
# package built from each at once, under two umasks, with one SOURCE_DATE_EPOCH; the two
# packages must be the same bytes, and so must the tarball made again from the second
# folder, where there is no git checkout and the build folder lies inside the source.
# The package is then checked as a release.
# Usage: check_reproducible.sh source build contact
set -eu
source=$1 build=$2 contact=$3
. "$(dirname "$0")/package_tools.sh"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SOURCE_DATE_EPOCH=1766361600
here=$(cd "$(dirname "$0")" && pwd)

make_tarball() {  # source folder, output folder
  cmake -DSETTINGS="$build/source_tarball_settings.cmake" -DSOURCE_DIR="$1" \
    -DOUTPUT_DIR="$2" -P "$source/cmake/source_tarball.cmake" > "$2/tarball.log" 2>&1 ||
    { cat "$2/tarball.log"; exit 1; }
}
mkdir "$work/one" "$work/two words"
make_tarball "$source" "$work/one"
tarball=$(ls "$work"/one/verse-drill-*.tar.gz)
name=$(basename "$tarball" .tar.gz)
for folder in "$work/one" "$work/two words"; do
  (cd "$folder" && gzip -dc "$tarball" | tar -xf -)
done

build_package() {  # source folder, build folder, umask, log
  (umask "$3" && cmake -S "$1" -B "$2" -G Ninja -DVERSE_DRILL_TESTS=OFF \
     -DVERSE_DRILL_CONTACT="$contact" > "$4" 2>&1 &&
   cmake --build "$2" >> "$4" 2>&1 &&
   cd "$2" && cpack -G DEB >> "$4" 2>&1) ||
    { cat "$4"; exit 1; }
}
build_package "$work/one/$name" "$work/one/build" 022 "$work/one.log" &
one=$!
build_package "$work/two words/$name" "$work/two words/$name/build here" 077 "$work/two.log" &
two=$!
failed=
wait "$one" || failed=yes
wait "$two" || failed=yes
[ -z "$failed" ] || { echo "a release build failed"; exit 1; }

first=$(ls "$work"/one/build/verse-drill_*.deb)
second=$(ls "$work/two words/$name/build here"/verse-drill_*.deb)
cmp "$first" "$second" || { echo "the package's bytes depend on the folder or the umask"; exit 1; }
if dpkg-deb -c "$first" | grep '^d' | grep -v '^drwxr-xr-x'; then
  echo "a folder in the package is not 0755"
  exit 1
fi
echo "two builds, one package: $(wc -c < "$first") bytes"

mkdir "$work/again"
make_tarball "$work/two words/$name" "$work/again"
cmp "$tarball" "$work/again/$name.tar.gz" ||
  { echo "the source tarball's bytes depend on the folder or on git"; exit 1; }
echo "two folders, one source tarball: $(wc -c < "$tarball") bytes"

sh "$here/check_release_package.sh" "$first"
echo "release checked"
