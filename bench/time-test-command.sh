#!/bin/sh
# Times README's test command from a fresh clone, as a new developer meets it: the
# committed sources cloned into a temporary folder, then configure, build and test (the
# steps of `cmake --workflow --preset test`), each timed, on every core and on two
# (`taskset -c 0,1`). Prints the median, the least and the most of each over the runs, the
# time each test file took to compile, and what the figures were measured on: the machine,
# the system, which optional tools were installed (their tests run only where they are)
# and the load.
# Usage: bench/time-test-command.sh [runs]   (3 by default)
set -eu
cd "$(dirname "$0")/.."
. bench/optional-tools.sh
runs=${1:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$PWD" "$work/clone"

seconds_since() {  # a start in nanoseconds
  awk -v start="$1" -v now="$(date +%s%N)" 'BEGIN { printf "%.1f", (now - start) / 1e9 }'
}
# One run of the test command in the clone, from nothing: seconds for configure, build,
# test and all three, on one line.
time_test_command() {  # the command's prefix words (taskset's), if any
  rm -rf "$work/clone/build"
  start=$(date +%s%N)
  (cd "$work/clone" && "$@" cmake --preset dev > "$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
  configured=$(seconds_since "$start")
  step=$(date +%s%N)
  (cd "$work/clone" && "$@" cmake --build --preset dev > "$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
  built=$(seconds_since "$step")
  step=$(date +%s%N)
  (cd "$work/clone" && "$@" ctest --preset dev > "$work/log" 2>&1) || { cat "$work/log" >&2; exit 1; }
  tested=$(seconds_since "$step")
  echo "$configured $built $tested $(seconds_since "$start")"
}
# The median, least and most of each column.
summarise() {  # a label; the runs' lines on stdin
  sort -n -k 4 | awk -v label="$1" '
    { for (i = 1; i <= 4; i++) value[i, NR] = $i }
    END {
      names[1] = "configure"; names[2] = "build"; names[3] = "test"; names[4] = "in all"
      printf "%s, %d runs (median, least to most):\n", label, NR
      for (i = 1; i <= 4; i++) {
        n = 0
        for (r = 1; r <= NR; r++) column[++n] = value[i, r]
        # a small sort: few runs
        for (a = 1; a <= n; a++) for (b = a + 1; b <= n; b++)
          if (column[b] < column[a]) { t = column[a]; column[a] = column[b]; column[b] = t }
        median = n % 2 ? column[(n + 1) / 2] : (column[n / 2] + column[n / 2 + 1]) / 2
        printf "  %-9s %5.1f s  (%.1f to %.1f)\n", names[i], median, column[1], column[n]
      }
    }'
}
# Seconds each test file took to compile in the last build, from Ninja's log.
compile_times() {
  awk -F '\t' '$4 ~ /^tests\/.*\.o$/ { printf "%.2f %s\n", ($2 - $1) / 1000, $4 }' \
    "$work/clone/build/dev/.ninja_log" | sort -n |
    sed 's|tests/CMakeFiles/\([^/]*\)\.dir/\(.*\)\.o$|\1: \2|' |
    awk '{ printf "  %5.2f s  %s %s\n", $1, $2, $3 }'
}

echo "machine: $(nproc) cores, $(sed -n 's/^model name[[:blank:]]*: //p' /proc/cpuinfo | head -n 1)"
echo "system: $(. /etc/os-release && echo "$PRETTY_NAME"), $(c++ --version | head -n 1), $(cmake --version | head -n 1)"
print_optional_tools wine qemu-aarch64 node
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
for run in $(seq "$runs"); do
  time_test_command >> "$work/all-cores"
done
summarise "every core ($(nproc))" < "$work/all-cores"
for run in $(seq "$runs"); do
  time_test_command taskset -c 0,1 >> "$work/two-cores"
done
summarise "two cores (taskset -c 0,1)" < "$work/two-cores"
echo "compile times of the test files, in the last two-core build:"
compile_times
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
