#!/usr/bin/env bash
# End to end under openbox: in a folder of 30 pictures the arrow keys move the thumbnail
# window's keyboard cursor, and Enter opens the picture under it: Right seven times, then Enter,
# opens the eighth.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
for i in $(seq -w 1 30); do
    tiny_bmp "${i}" 80 >"$work/home/pictures/p$i.bmp"
done

start_window_manager
launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ")
xdotool mousemove 0 0 # no hover frame beside the cursor's
timeout 10 xdotool windowactivate --sync "$thumbs" || true
focus_window "$thumbs"
xdotool key Right Right Right Right Right Right Right Return
image=$(window_named "個別画像ウィンドウ - ")
opened=$(xdotool getwindowname "$image")
[ "$opened" = "個別画像ウィンドウ - $work/home/pictures/p08.bmp" ] || e2e_fail "Enter opened '$opened'"
stop_program "$pid"
echo "thumbnail keys end to end: passed"
