#!/usr/bin/env bash
# End to end: paths given on the command line, as a file manager's "Open with" gives them. A
# picture opens in the image window titled with its path and its folder in the thumbnail window;
# a missing file is named in a message and the program goes on as after a plain start; --help and
# --version need no display.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/start" "$work/home/holiday" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/start/s.bmp"
tiny_bmp 80 20 >"$work/home/holiday/beach.bmp"
convert -size 64x48 gradient:red-blue "$work/home/holiday/photo.jpg"

DISPLAY= "$work/app/Lumicade10" --version | grep -q '^Lumicade Studio ' ||
    e2e_fail "--version printed nothing"
DISPLAY= "$work/app/Lumicade10" --help | grep -q '^usage: lumicade' ||
    e2e_fail "--help printed no usage"

# A relative path, taken from the current folder.
launch --chdir="$work/home/holiday" HOME="$work/home" "$work/app/Lumicade10" photo.jpg
window_named "個別画像ウィンドウ - $work/home/holiday/photo.jpg\$" >/dev/null
window_named "サムネイル画像ウィンドウ - $work/home/holiday .*画像数＝2" >/dev/null
stop_program "$pid"

launch HOME="$work/home" "$work/app/Lumicade10" "$work/home/missing.jpg"
box=$(window_named "ファイルがありません")
focus_window "$box"
xdotool key Return
# As after a plain start: the remembered folder.
window_named "サムネイル画像ウィンドウ - $work/home/holiday " >/dev/null
echo "opening from outside end to end: passed"
