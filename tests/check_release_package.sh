#!/bin/sh
# A release package as Debian would take it: nothing for lintian to report, pedantic tags
# included, and a hardened program; each check where its tool is installed.
set -eu
package=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if command -v lintian > /dev/null; then
  # Pedantic tags count as much as errors and warnings; informational ones are shown. Its
  # temporary files go in this check's folder, which is removed with them.
  TMPDIR="$work" lintian --pedantic --display-info "$package" 2>&1 |
    grep -v 'running with root privileges' > "$work/lintian" || true
  cat "$work/lintian"
  # One informational tag stays (doc/packaging.md says why): lintian counts a program as fortified
  # only by the checked functions it lists, and the program's one checked call is memmove's,
  # which it leaves out; its one listed function, read, gets a buffer of unknown size.
  if grep -v '^I: verse-drill: hardening-no-fortify-functions \[usr/bin/verse-drill\]$' \
    "$work/lintian" | grep -q '^[EWPI]:'; then
    echo "lintian reports on the package"
    exit 1
  fi
else
  echo "not checked by lintian, which is not installed (Debian: lintian)"
fi
if command -v hardening-check > /dev/null; then
  dpkg-deb -x "$package" "$work/root"
  # hardening-check reads control-flow integrity and branch protection from the program's
  # property notes, which no program linked with Debian's C library on x86_64 carries (its
  # start files have none: Debian 13's own programs fail both), so neither is asked, though
  # the program is built with -fcf-protection where dpkg-buildflags gives it (Debian 13).
  # Debian 12's hardening-check has no switch for branch protection, and does not ask it.
  not_given=--nocfprotection
  if hardening-check --help 2>&1 | grep -q -e --nobranchprotection; then
    not_given="$not_given --nobranchprotection"
  fi
  hardening-check $not_given "$work/root/usr/bin/verse-drill"
else
  echo "not checked by hardening-check, which is not installed (Debian: devscripts)"
fi
