#!/bin/sh
# Starts or stops the one wineserver that the Windows tests share. Started here, with its
# output sent away, wine's helpers do not hold the tests' pipes open.
set -e
action=$1
export WINEPREFIX=$2 WINEDEBUG=-all
case $action in
start)
  "$3" -k > /dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$3" -p < /dev/null > /dev/null 2>&1
  "$4" wineboot --init < /dev/null > /dev/null 2>&1
  ;;
stop)
  "$3" -k > /dev/null 2>&1 || true
  ;;
esac
