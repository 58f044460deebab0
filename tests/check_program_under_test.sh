#!/bin/sh
# The test programs run by hand, as doc/testing.md shows them, test the program their build
# made: with VERSE_DRILL_PROGRAM unset and a broken verse-drill first on the PATH, they pass.
# The pyte test, which has no build of its own, is not run without a program named, and
# says how to name one.
# Usage: check_program_under_test.sh transcript-tests terminal-tests screen-tests|- [python pyte-test]
set -eu
transcripts=$1 terminal=$2 screens=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/bin"
printf '#!/bin/sh\necho "the verse-drill found on the PATH"\nexit 3\n' > "$work/bin/verse-drill"
chmod +x "$work/bin/verse-drill"
failures=0
run_without_program() {  # what is run, then its words
  what=$1
  shift
  if ! env -u VERSE_DRILL_PROGRAM -u VERSE_DRILL_LAUNCHER PATH="$work/bin:$PATH" "$@" \
    > "$work/output" 2>&1; then
    tail -n 40 "$work/output"
    echo "FAILED: $what, run by hand without VERSE_DRILL_PROGRAM and with a broken verse-drill" \
      "first on the PATH: expected it to test the program its build made, and pass"
    failures=$((failures + 1))
  else
    echo "ok: $what tests its build's program"
  fi
}
run_without_program "transcript_tests --gtest_filter='Transcript.*'" \
  "$transcripts" --gtest_filter='Transcript.*'
run_without_program "terminal_tests --gtest_filter=Terminal.TypedSessionsShowTheirDialogue" \
  "$terminal" --gtest_filter=Terminal.TypedSessionsShowTheirDialogue
if [ "$screens" != - ]; then
  run_without_program "screen_tests --gtest_filter=TerminalScreen.KeysEditTheLineAndEachAnswerStandsAboveItsVerdict" \
    "$screens" --gtest_filter=TerminalScreen.KeysEditTheLineAndEachAnswerStandsAboveItsVerdict
fi
if [ $# -ge 5 ]; then
  python=$4 pyte_test=$5
  if env -u VERSE_DRILL_PROGRAM PATH="$work/bin:$PATH" "$python" "$pyte_test" > "$work/output" 2>&1 ||
    ! grep -q 'no program to test: give its path' "$work/output"; then
    cat "$work/output"
    echo "FAILED: the pyte test without a program named: expected it to fail at once," \
      "saying \"no program to test: give its path ...\""
    failures=$((failures + 1))
  else
    echo "ok: the pyte test without a program named says how to name one"
  fi
fi
[ "$failures" -eq 0 ]
