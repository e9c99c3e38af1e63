#!/usr/bin/env bash
# Runs a command on a virtual X server of its own: with_x.sh WIDTHxHEIGHT COMMAND ARGS...
# Xvfb chooses a free display itself (-displayfd), so end-to-end tests run side by side never
# race for one display number, as xvfb-run -a does. The command's scratch folders go into this
# run's folder (E2E_SCRATCH), removed with it whatever the command left.
set -euo pipefail
screen=$1
shift
work=$(mktemp -d)
chmod 755 "$work" # scripts that run a program as another user reach their folders through it
xvfb=
trap '[ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null; wait 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -screen 0 "${screen}x24" -nolisten tcp -noreset 3>"$work/display" \
    2>"$work/xvfb.log" &
xvfb=$!
# A loaded machine may take a while to start it.
for _ in $(seq 600); do
    [ -s "$work/display" ] && break
    kill -0 "$xvfb" 2>/dev/null || break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "Xvfb did not start: $(cat "$work/xvfb.log")" >&2; exit 1; }
export DISPLAY=":$(cat "$work/display")" E2E_SCRATCH=$work
"$@"
