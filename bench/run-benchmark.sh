#!/bin/sh
# Builds the release program, drives it through a long piped session and reports its
# cost: wall time and peak memory, read and write calls, and instructions, each where the
# tool that measures it is installed.
set -eu
cd "$(dirname "$0")/.."
passes=${1:-4000}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --preset release > /dev/null
cmake --build --preset release > /dev/null
program=build/release/verse-drill

# Each pass: every row right, but row 7 first wrong (its last three characters "xyz"),
# then help and a goto to row 7's own verse; "y" joined to the next pass's first answer,
# and "n" after the last pass.
awk -v passes="$passes" -v table=drill/verse_table.cpp '
  BEGIN {
    while ((getline line < table) > 0) {
      if (line ~ /^const char \*const SegmentTexts/) inside = 1
      else if (inside && line ~ /^    "/) {
        sub(/^    "/, "", line); sub(/",$/, "", line); gsub(/\\"/, "\"", line)
        text[rows++] = line
      } else if (inside && line ~ /nullptr/) inside = 0
    }
    for (pass = 0; pass < passes; pass++) {
      for (row = 0; row < rows; row++) {
        if (row == 7) {
          print substr(text[7], 1, length(text[7]) - 3) "xyz"
          print "help"
          print "goto lecture 1, verse 3"
        }
        if (row == 0 && pass > 0) printf "y"
        print text[row]
      }
    }
    print "n"
  }' > "$work/session"

lines=$(wc -l < "$work/session")
bytes_in=$(wc -c < "$work/session")
"$program" < "$work/session" > "$work/output"
bytes_out=$(wc -c < "$work/output")
echo "session: $passes passes, $lines lines, $bytes_in bytes in, $bytes_out bytes out"

if [ -x /usr/bin/time ]; then
  /usr/bin/time -v "$program" < "$work/session" > /dev/null 2> "$work/time"
  sed -n 's/^\tElapsed (wall clock) time (h:mm:ss or m:ss): /wall time: /p;
          s/^\tMaximum resident set size (kbytes): \(.*\)/peak memory: \1 KiB/p' "$work/time"
fi
if command -v strace > /dev/null; then
  strace -c -e trace=read,write -o "$work/strace" "$program" < "$work/session" > /dev/null
  awk '$NF == "read" || $NF == "write" { calls[$NF] = $(NF - 1) + 0 }
       END { printf "system calls: %d read, %d write, %d in all\n",
             calls["read"], calls["write"], calls["read"] + calls["write"] }' "$work/strace"
fi
if command -v valgrind > /dev/null; then
  valgrind --tool=callgrind --callgrind-out-file="$work/callgrind" "$program" \
    < "$work/session" > /dev/null 2> "$work/valgrind"
  sed -n 's/^==[0-9]*== Collected : \(.*\)/instructions: \1/p' "$work/valgrind"
fi
if command -v ldd > /dev/null; then
  echo "libraries: $(ldd "$program" | awk '$1 !~ /vdso|ld-linux/ { print $1 }' | tr '\n' ' ')"
fi
