#!/bin/sh
# How soon the test command reports a changed message of the dialogue: the committed
# sources cloned into a temporary folder, one message changed in the program alone
# ("Try again!" made "Try once more!"), built, and then the test command run on the built
# tree under `taskset -c 0,1`, as on a two-core machine. Prints the seconds it took, the
# tests that failed (every test that reads the message must), the optional tools
# installed and the load.
# Usage: bench/time-changed-message.sh [cores]   (0,1 by default)
set -eu
cd "$(dirname "$0")/.."
. bench/optional-tools.sh
cores=${1:-0,1}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
git clone --quiet "$PWD" "$work/clone"
cd "$work/clone"
sed -i 's/Try again!/Try once more!/' drill/drill_loop.cpp
grep -q 'Try once more!' drill/drill_loop.cpp || { echo "the message was not found" >&2; exit 1; }
cmake --preset dev > "$work/log" 2>&1 && cmake --build --preset dev >> "$work/log" 2>&1 ||
  { cat "$work/log" >&2; exit 1; }
print_optional_tools
echo "load average before: $(cut -d ' ' -f 1-3 /proc/loadavg)"
start=$(date +%s%N)
taskset -c "$cores" cmake --workflow --preset test > "$work/log" 2>&1 && {
  echo "the tests passed with the message changed: none reads it" >&2
  exit 1
}
awk -v start="$start" -v now="$(date +%s%N)" \
  'BEGIN { printf "the test command reported its failures in %.1f s on cores '"$cores"'\n", (now - start) / 1e9 }'
echo "tests that failed:"
sed -n 's/^[[:blank:]]*[0-9]* - \(.*\) (Failed)$/  \1/p' "$work/log"
echo "load average after: $(cut -d ' ' -f 1-3 /proc/loadavg)"
