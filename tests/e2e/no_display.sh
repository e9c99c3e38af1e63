#!/usr/bin/env bash
# End to end: started where no display can be reached (none named, or one that does not answer),
# the program says so in one line, as --help speaks, ends with a failure and leaves no work
# folder behind.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home"
# A display number no server listens on.
for n in $(seq 150 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
for display in "" ":$n"; do
    status=0
    env -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM DISPLAY="$display" HOME="$work/home" \
        "$program_dir/Lumicade10" 2>"$work/said.txt" >/dev/null || status=$?
    [ "$status" != 0 ] || e2e_fail "'$display': the program ended with success"
    [ "$(wc -l <"$work/said.txt")" = 1 ] || e2e_fail "'$display': it said $(cat "$work/said.txt")"
    grep -q '^lumicade: no display' "$work/said.txt" || e2e_fail "'$display': it said $(cat "$work/said.txt")"
    left=$(find "$XDG_RUNTIME_DIR" "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'lumicade-*' | wc -l)
    [ "$left" = 0 ] || e2e_fail "'$display': $left work folder(s) left"
done
echo "no display end to end: passed"
