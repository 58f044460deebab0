# Sourced by .ci/run: which test families each run ran, from the JUnit file that CTest
# writes (the test presets' test-results.xml in the build folder). A family is the part of
# a test's name before its first dot. Each run's lines go to a summary that .ci/run prints
# last; a run that must run every family (the full run on each Debian release CI covers)
# fails at once instead, naming each test that was skipped and what it needs.
families_summary=$(mktemp)
report_families() {  # build folder, what ran there, "every" where no family may be skipped
  local results=$1/test-results.xml ran skipped
  [ -f "$results" ] || { echo "== no test results in $results"; exit 1; }
  ran=$(sed -n 's/.*<testcase name="\([^".]*\)\.[^"]*".*status="\(run\|fail\)".*/\1/p' "$results" |
    sort -u | tr '\n' ' ')
  # A skipped test, then what its output says it needs; a disabled one is left out on
  # purpose where it is registered, and is no family skipped.
  skipped=$(awk '
    /<testcase / { match($0, /name="[^"]*"/); name = substr($0, RSTART + 6, RLENGTH - 7)
                   notrun = index($0, "status=\"notrun\"") > 0 }
    notrun && /<system-out>/ { sub(/.*<system-out>(skipped: )?/, ""); print name ": " $0; notrun = 0 }
    notrun && /<\/testcase>/ { print name; notrun = 0 }' "$results")
  echo "$2: the families that ran: ${ran% }" >> "$families_summary"
  [ -n "$skipped" ] || return 0
  if [ "${3:-}" = every ]; then
    echo "== $2 must run every family, and these tests were skipped:"
    echo "$skipped" | sed 's/^/  /'
    exit 1
  fi
  echo "$2: skipped: $(echo "$skipped" | sed 's/:.*//' | tr '\n' ' ')" >> "$families_summary"
}
