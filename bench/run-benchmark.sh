#!/bin/sh
# Builds the release program, drives it through a long piped session and reports its
# cost: wall time and peak memory, read and write calls, and instructions (in all and for
# each answer line), each where the tool that measures it is installed. Peak memory varies from run to run, so it is also
# given over several runs, for this program and for one built without the hardening flags.
# The default session's ceiling, 100 M instructions and 288 read and write calls, is said
# to be met or not; a longer or shorter session is only measured.
# Usage: run-benchmark.sh [passes] [runs of the memory measure]   (4000 and 25 by default)
set -eu
cd "$(dirname "$0")/.."
passes=${1:-4000}
memory_runs=${2:-25}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset release > /dev/null
cmake --build --preset release --target verse-drill benchmark_session > /dev/null
program=build/release/verse-drill

build/release/benchmark_session "$passes" > "$work/session"
[ -s "$work/session" ] || { echo "no session was written" >&2; exit 1; }

lines=$(wc -l < "$work/session")
answers=$((lines - 1))  # every line answers a prompt but the last, the reply "n"
bytes_in=$(wc -c < "$work/session")
"$program" < "$work/session" > "$work/output"
bytes_out=$(wc -c < "$work/output")
echo "session: $passes passes, $lines lines ($answers answers), $bytes_in bytes in, $bytes_out bytes out"

if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$program" < "$work/session" > /dev/null 2> "$work/time"
  sed -n 's/^[[:blank:]]*Elapsed (wall clock) time (h:mm:ss or m:ss): /wall time: /p;
          s/^[[:blank:]]*Maximum resident set size (kbytes): \(.*\)/peak memory: \1 KiB/p' "$work/time"
fi
# The median, least and most peak memory of a program over the runs, in KiB.
peak_memory_over_runs() {  # program
  for run in $(seq "$memory_runs"); do
    /usr/bin/time -f %M "$1" < "$work/session" 2>&1 > /dev/null | tail -n 1
  done | sort -n | awk '{ kib[NR] = $1 }
    END { median = NR % 2 ? kib[(NR + 1) / 2] : (kib[NR / 2] + kib[NR / 2 + 1]) / 2
          printf "median %d KiB, %d to %d", median, kib[1], kib[NR] }'
}
if [ -x /usr/bin/time ] && [ "$memory_runs" -gt 0 ]; then
  cmake -S . -B build/bench-unhardened -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DVERSE_DRILL_TESTS=OFF -DVERSE_DRILL_HARDENING=OFF > /dev/null
  cmake --build build/bench-unhardened --target verse-drill > /dev/null
  echo "peak memory over $memory_runs runs: $(peak_memory_over_runs "$program")"
  echo "  without the hardening flags: $(peak_memory_over_runs build/bench-unhardened/verse-drill)"
fi
ceiling_instructions=100000000 ceiling_calls=288
# "met" or "not met (by how much)": a measure against its ceiling, in the default session.
against_ceiling() {  # measure ceiling
  if [ "$passes" -ne 4000 ]; then
    echo "not compared: the ceiling is the 4000-pass session's"
  elif [ "$1" -le "$2" ]; then
    echo "met"
  else
    echo "not met, by $(($1 - $2))"
  fi
}
if command -v strace > /dev/null; then
  strace -c -e trace=read,write -o "$work/strace" "$program" < "$work/session" > /dev/null
  awk -v answers="$answers" '$NF == "read" || $NF == "write" { calls[$NF] = $(NF - 1) + 0 }
       END { all = calls["read"] + calls["write"]
             printf "system calls: %d read, %d write, %d in all (%.4f an answer)\n",
             calls["read"], calls["write"], all, all / answers }' "$work/strace" > "$work/calls"
  cat "$work/calls"
  calls=$(sed 's/.* write, \([0-9]*\) in all.*/\1/' "$work/calls")
  echo "  ceiling of $ceiling_calls read and write calls: $(against_ceiling "$calls" "$ceiling_calls")"
fi
if command -v valgrind > /dev/null; then
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$program" \
    < "$work/session" > /dev/null 2> "$work/valgrind"
  instructions=$(sed -n 's/^==[0-9]*== Collected : \([0-9]*\).*/\1/p' "$work/valgrind")
  echo "$instructions" |
    awk -v answers="$answers" '{ printf "instructions: %d (%.0f an answer)\n", $1, $1 / answers }'
  echo "  ceiling of $ceiling_instructions instructions: $(against_ceiling "$instructions" "$ceiling_instructions")"
fi
if command -v ldd > /dev/null; then
  echo "libraries: $(ldd "$program" | awk '$1 !~ /vdso|ld-linux/ { print $1 }' | tr '\n' ' ')"
fi
