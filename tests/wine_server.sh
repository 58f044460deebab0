#!/bin/sh
# Starts or stops the one wineserver that the Windows tests share. Started here, with its
# output sent away, wine's helpers do not hold the tests' pipes open.
set -e
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all

# Ends the prefix's server, then removes the folder it made for its socket in TMPDIR (the
# prefix's wineserver file names it), which wine itself leaves behind.
stop_server() {
  "$1" -k > /dev/null 2>&1 || true
  folder=$(cat "$WINEPREFIX/wineserver" 2> /dev/null) || return 0
  case $folder in
    wine-*) rm -rf "${TMPDIR:-/tmp}/$folder" ;;
  esac
}

case $action in
start)
  stop_server "$3"
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$3" -p < /dev/null > /dev/null 2>&1
  "$4" wineboot --init < /dev/null > /dev/null 2>&1
  ;;
stop)
  stop_server "$3"
  ;;
esac
