#!/bin/sh
# The manual page renders with no warning (from groff, and from mandoc where it is installed)
# and has every build setting filled in.
set -eu
manual=$1
warnings=$(groff -man -ww -z "$manual" 2>&1)
if [ -n "$warnings" ]; then
  printf 'groff warns:\n%s\n' "$warnings"
  exit 1
fi
if command -v mandoc > /dev/null && ! mandoc -Tlint "$manual"; then
  echo "mandoc finds fault with the manual page"
  exit 1
fi
if grep -n '@[A-Z_]*@' "$manual"; then
  echo "a setting was not filled in"
  exit 1
fi
grep -q "^Please send bug reports to <$2>\.$" "$manual" || { echo "no contact address"; exit 1; }
for section in NAME SYNOPSIS DESCRIPTION COMMANDS KEYS "EXIT STATUS" EXAMPLES "REPORTING BUGS"; do
  grep -q "^\.SH \"*$section\"*$" "$manual" || { echo "no section $section"; exit 1; }
done
echo "manual page checked"
