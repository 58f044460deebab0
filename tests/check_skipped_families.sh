#!/bin/sh
# A family whose tool is missing is not left out in silence: configured with each optional
# tool's cache entry pointing nowhere, the build registers the family as a test that CTest
# reports as skipped, and `ctest -R '^family\.'` finds it, names it and says what is missing.
# Usage: check_skipped_families.sh source-folder cmake ctest generator
set -eu
source=$1 cmake=$2 ctest=$3 generator=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
nowhere="$work/nowhere"
if ! "$cmake" -S "$source" -B "$work/build" -G "$generator" -DCMAKE_BUILD_TYPE=Debug \
  -DTMUX="$nowhere/tmux" -DPYTE_PYTHON="$nowhere/python3" -DVALGRIND="$nowhere/valgrind" \
  -DGROFF="$nowhere/groff" -DWINE="$nowhere/wine" -DNODE="$nowhere/node" \
  -DVERSE_DRILL_WINDOWS_PROGRAM="$nowhere/verse-drill.exe" -DVERSE_DRILL_WEB_SITE="$work/site" \
  > "$work/configure.log" 2>&1; then
  cat "$work/configure.log"
  echo "FAILED: the configure with the optional tools hidden"
  exit 1
fi
failures=0
# One row a family: its pattern, the skipped test expected, and the tool its reason names.
while read -r family test tool; do
  if ! "$ctest" --test-dir "$work/build" -R "$family" -V > "$work/run.log" 2>&1 ||
    ! grep -q "$test .*Skipped" "$work/run.log" || ! grep -q "skipped: .*$tool" "$work/run.log"; then
    tail -n 30 "$work/run.log"
    echo "FAILED: ctest -R '$family' with $tool hidden: expected it to pass, with $test" \
      "reported as skipped and its reason naming $tool"
    failures=$((failures + 1))
  else
    echo "ok: ctest -R '$family' reports $test skipped, naming $tool"
  fi
  grep -q "Skipped: $test: .*$tool" "$work/configure.log" ||
    { echo "FAILED: the configure does not say that $test is skipped for $tool"; failures=$((failures + 1)); }
done <<'ROWS'
^screen\. screen.needs_tmux tmux
^screen\. screen.needs_pyte pyte
^valgrind\. valgrind.needs_valgrind valgrind
^wine\. wine.needs_wine wine
^web\. web.page_in_chromium_needs_tools node
^manual\. manual.needs_groff groff
^static\. static.needs_the_static_program static
^arm64\. arm64.needs_its_cross_build arm64
ROWS
[ "$failures" -eq 0 ]
