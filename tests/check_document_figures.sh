#!/bin/sh
# The programs' sizes that doc/testing.md gives, one row a Debian release, held against
# what this build's sources make: bench/program-sizes.sh builds the release, static and
# Windows programs in folders of its own, and each must be within 2% of its figure in the
# row of the Debian release this is (the tolerance the document states). A Debian release
# without a row fails, showing the sizes to write there; a program whose compiler is not
# installed is skipped by name.
# Usage: check_document_figures.sh source-folder
set -eu
source=$1
document=doc/testing.md
tolerance=2  # percent
. /etc/os-release 2> /dev/null || true
if [ "${ID:-}" != debian ]; then
  echo "skipped: the figures are Debian's, and this is ${PRETTY_NAME:-an unknown system}"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sh "$source/bench/program-sizes.sh" "$work" > "$work/sizes"
cat "$work/sizes"
# The row: | Debian 12 (compilers) | 92,168 bytes | 95,168 bytes | 32,256 bytes |
row=$(grep "^| Debian ${VERSION_ID:-?} " "$source/$document" | head -n 1 || true)
failures=0 missing=
column=2
for program in release static windows; do
  column=$((column + 1))
  measured=$(sed -n "s/^$program: \([0-9]*\) bytes.*/\1/p" "$work/sizes")
  if [ -z "$measured" ]; then
    missing="$missing $program ($(grep "^$program:" "$work/sizes" | sed "s/^$program: //"))"
    continue
  fi
  figure=$(echo "$row" | cut -d '|' -f "$column" | tr -d ' ,' | sed 's/bytes$//')
  case $figure in
  '' | *[!0-9]*)
    echo "FAILED: $document has no size of the $program program for Debian ${VERSION_ID:-?}" \
      "(a row \"| Debian ${VERSION_ID:-?} (compilers) | release | static | Windows |\" under" \
      "Figures): expected one, and this build makes it $measured bytes"
    failures=$((failures + 1))
    continue
    ;;
  esac
  difference=$((measured > figure ? measured - figure : figure - measured))
  if [ $((difference * 100)) -gt $((figure * tolerance)) ]; then
    echo "FAILED: $document gives the $program program on Debian ${VERSION_ID} as $figure bytes;" \
      "this build makes it $measured bytes, more than the document's ${tolerance}% away:" \
      "run bench/program-sizes.sh and write its figures there"
    failures=$((failures + 1))
  else
    echo "ok: the $program program, $measured bytes, is within ${tolerance}% of the $figure bytes $document gives"
  fi
done
[ "$failures" -eq 0 ] || exit 1
if [ -n "$missing" ]; then
  echo "skipped: not built here:$missing"
  exit 77
fi
