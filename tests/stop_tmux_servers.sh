#!/bin/sh
# Ends every tmux server the screen tests started that is still running, then forgets them.
# Usage: stop_tmux_servers.sh TMUX LIST
tmux=$1 list=$2
[ -f "$list" ] || exit 0
while IFS= read -r socket; do
  if [ -S "$socket" ]; then
    "$tmux" -S "$socket" kill-server 2> /dev/null
  fi
  # The server's scratch folder, named as the tests name it, goes with it.
  folder=$(dirname "$socket")
  case $(basename "$folder") in
    verse-drill-tmux.*) rm -rf "$folder" ;;
  esac
done < "$list"
rm -f "$list"
