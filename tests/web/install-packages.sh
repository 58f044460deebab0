#!/bin/sh
# Installs the browser tests' npm packages, as the lock file fixes them, into the folder
# named (not into the source tree): install-packages.sh FOLDER
set -eu
[ $# -eq 1 ] || { echo "usage: $0 FOLDER" >&2; exit 2; }
here=$(dirname "$0")
mkdir -p "$1"
cp "$here/package.json" "$here/package-lock.json" "$1/"
# puppeteer-core drives the Firefox that Debian installs: no browser of its own.
PUPPETEER_SKIP_DOWNLOAD=1 npm ci --prefix "$1" --no-audit --no-fund --loglevel=error
