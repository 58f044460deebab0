#!/bin/sh
# Ends every tmux server the screen tests started that is still running, and first what its
# windows run (the program under test among them, whatever it does with a hangup), then
# forgets them.
# Usage: stop_tmux_servers.sh TMUX LIST
tmux=$1 list=$2
[ -f "$list" ] || exit 0

# The live processes of the session that $1 leads, without $1 itself unless $2 is "all".
session_processes() {
  ps -o pid= -o stat= -s "$1" 2> /dev/null |
    awk -v leader="$1" -v all="$2" '$2 !~ /^Z/ && ($1 != leader || all == "all") { print $1 }'
}

# SIGHUP, as a closed terminal sends, then SIGKILL for whatever ignores it a second later;
# the pane's own command last, as the tests end it.
end_session() {
  for who in others all; do
    for signal in HUP KILL; do
      processes=$(session_processes "$1" "$who")
      [ -n "$processes" ] || continue
      kill -s "$signal" $processes 2> /dev/null
      waited=0
      while [ "$waited" -lt 10 ] && [ -n "$(session_processes "$1" "$who")" ]; do
        sleep 0.1
        waited=$((waited + 1))
      done
    done
  done
}

while IFS= read -r socket; do
  if [ -S "$socket" ]; then
    # Each live pane's command leads a session of its own; a dead pane's number may be
    # another process's by now.
    for pane in $("$tmux" -S "$socket" list-panes -a -F '#{pane_dead} #{pane_pid}' \
      < /dev/null 2> /dev/null | awk '$1 == 0 { print $2 }'); do
      end_session "$pane"
    done
    "$tmux" -S "$socket" kill-server < /dev/null 2> /dev/null
  fi
  # The server's scratch folder, named as the tests name it, goes with it.
  folder=$(dirname "$socket")
  case $(basename "$folder") in
    verse-drill-tmux.*) rm -rf "$folder" ;;
  esac
done < "$list"
rm -f "$list"
