#!/bin/sh
# The static program runs on any x86_64 Linux: it asks for no program interpreter and no
# shared library, whatever the system it lands on holds.
set -eu
program=$1
readelf -hW "$program" | grep -q 'Machine: *Advanced Micro Devices X86-64' ||
  { echo "$program is not an x86_64 program"; exit 1; }
if readelf -lW "$program" | grep -q INTERP; then
  echo "$program asks for a program interpreter"
  exit 1
fi
if readelf -dW "$program" | grep NEEDED; then
  echo "$program needs shared libraries"
  exit 1
fi
echo "static program checked: $(wc -c < "$program") bytes"
