#!/bin/sh
# Runs the whole test suite round after round on a few cores that busy loops keep loaded,
# as a slow or crowded machine would, and stops at the first round that fails, showing the
# failed tests and their output, or that leaves a process or a file behind. A test that
# waits for luck instead of for output shows up here; run it before a release.
#
# Usage: bench/run-suite-under-load.sh [rounds] [build folder]
#   rounds: 20 by default; the build folder: build/dev, configured by the dev preset if it
#   is not yet (configure it yourself first to add the Windows program or the web site).
#   CORES: the cores the tests and the busy loops share, as taskset names them (0,1).
#   LOOPS_PER_CORE: busy loops a core (1). JOBS: tests at once (12, as the test preset runs).
set -eu
cd "$(dirname "$0")/.."
rounds=${1:-20}
build=${2:-build/dev}
cores=${CORES:-0,1}
loops_per_core=${LOOPS_PER_CORE:-1}
jobs=${JOBS:-12}

for tool in taskset ctest cmake; do
  command -v "$tool" > /dev/null || { echo "$0: $tool is not installed" >&2; exit 2; }
done
core_count=$(taskset -c "$cores" nproc) || { echo "$0: no such cores: $cores" >&2; exit 2; }

loops="" tests=""
work=$(mktemp -d)
stop_loops() {
  for pid in $loops; do
    kill "$pid" 2> /dev/null || true
  done
  loops=""
}
# Stopped from outside, it lets the round's tests end, so that their cleanups run (ctest,
# started in the background, ignores Ctrl-C).
stop_round() {
  [ -n "$tests" ] || return 0
  echo "stopping once this round's tests have ended" >&2
  wait "$tests" 2> /dev/null || true
}
trap 'stop_loops; stop_round; rm -rf "$work"' EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Built before the load starts: the rounds are about the tests, not the compiler.
if [ ! -f "$build/CMakeCache.txt" ]; then
  [ "$build" = build/dev ] || { echo "$0: $build is not configured" >&2; exit 2; }
  cmake --preset dev > "$work/configure.log" || { cat "$work/configure.log"; exit 2; }
fi
cmake --build "$build" > "$work/build.log" 2>&1 || { cat "$work/build.log"; exit 2; }
build_path=$(cd "$build" && pwd)

i=0
while [ "$i" -lt $((core_count * loops_per_core)) ]; do
  taskset -c "$cores" sh -c 'while :; do :; done' &
  loops="$loops $!"
  i=$((i + 1))
done
echo "$jobs tests at once on cores $cores, each core with $loops_per_core busy loop(s)"

# The lines of the tests that did not pass, each with the output ctest shows for it.
show_failures() {
  awk '/^ *[0-9]+\/[0-9]+ Test +#[0-9]+:/ { shown = ($0 !~ / Passed /) }
       /^ *Start +[0-9]+:/ { shown = 0 }
       /^The following tests FAILED:/ { shown = 1 }
       /^Errors while running CTest/ { exit }
       shown' "$1"
}

# Processes a round left running: the programs of this build, or anything started in the
# round's temporary folder (tmux servers, their shells).
find_leftovers() {
  ps -eo pid=,args= > "$work/processes"
  grep -F -e "$build_path/" -e "$work/tmp" "$work/processes" || true
}

round=1
while [ "$round" -le "$rounds" ]; do
  rm -rf "$work/tmp"
  mkdir "$work/tmp"
  started=$(date +%s)
  status=0
  # In the background, so that a signal to this script is handled at once.
  TMPDIR="$work/tmp" taskset -c "$cores" \
    ctest --test-dir "$build" -j "$jobs" --output-on-failure --no-tests=error \
    -LE reproducibility > "$work/round.log" 2>&1 < /dev/null &
  tests=$!
  wait "$tests" || status=$?
  tests=""
  seconds=$(($(date +%s) - started))
  leftovers=$(find_leftovers)
  files=$(find "$work/tmp" -mindepth 1 -maxdepth 1 2> /dev/null | head -20)
  if [ "$status" -ne 0 ]; then
    echo "round $round of $rounds FAILED after $seconds s (ctest status $status):"
    show_failures "$work/round.log" > "$work/failures"
    if [ -s "$work/failures" ]; then
      cat "$work/failures"
    else
      tail -n 20 "$work/round.log"
    fi
  elif [ -n "$leftovers" ]; then
    echo "round $round of $rounds passed in $seconds s but left these running:"
    echo "$leftovers"
  elif [ -n "$files" ]; then
    echo "round $round of $rounds passed in $seconds s but left these in TMPDIR:"
    echo "$files"
  else
    echo "round $round of $rounds passed in $seconds s"
    round=$((round + 1))
    continue
  fi
  stop_loops
  # What the round started in its own temporary folder is ended here, by its process ids;
  # a program of the build may be someone else's, so that is only shown.
  for pid in $(echo "$leftovers" | grep -F "$work/tmp" | awk '{ print $1 }'); do
    kill -KILL "$pid" 2> /dev/null || true
  done
  cp "$work/round.log" "$build/suite-under-load.log"
  echo "the whole round's output: $build/suite-under-load.log"
  exit 1
done
echo "all $rounds rounds passed"
