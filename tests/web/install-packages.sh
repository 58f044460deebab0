#!/bin/sh
# Installs the browser tests' npm packages, as the lock file fixes them, into the folder
# named (not into the source tree): install-packages.sh FOLDER
set -eu
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
here=$(dirname "$0")
mkdir -p "$1"
cp "$here/package.json" "$here/package-lock.json" "$1/"
# The packages need Node.js 20 or later, and npm warns of an older one: its warnings are
# shown, not hidden.
# puppeteer-core drives the Firefox that Debian installs: no browser of its own.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$1" --no-audit --no-fund
node_major=$(node --version 2> /dev/null | sed -n 's/^v\([0-9]*\)\..*/\1/p')
if [ "${node_major:-0}" -lt 20 ]; then
  echo "warning: the browser tests need Node.js 20 or later, and node here is" \
       "$(node --version 2> /dev/null || echo missing): the configure will skip them" >&2
fi
