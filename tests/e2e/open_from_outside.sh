#!/usr/bin/env bash
# End to end: paths given on the command line, as a file manager's "Open with" gives them. A
# picture opens in the image window titled with its path and its folder in the thumbnail window;
# a missing file is named in a message and the program goes on as after a plain start; --help and
# --version need no display.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && stop_program "$pid"; rm -rf "$work"' EXIT
mkdir -p "$work/home/start" "$work/home/holiday" "$work/app" "$work/run"
export XDG_RUNTIME_DIR=$work/run # work folders of programs this test ends stay in its folder
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/start/s.bmp"
tiny_bmp 80 20 >"$work/home/holiday/beach.bmp"
convert -size 64x48 gradient:red-blue "$work/home/holiday/photo.jpg"

DISPLAY= "$work/app/Lumicade10" --version | grep -q '^Lumicade Studio ' ||
    { echo "--version printed nothing" >&2; exit 1; }
DISPLAY= "$work/app/Lumicade10" --help | grep -q '^usage: lumicade' ||
    { echo "--help printed no usage" >&2; exit 1; }

# A relative path, taken from the current folder.
(cd "$work/home/holiday" && HOME="$work/home" exec "$work/app/Lumicade10" photo.jpg) &
pid=$!
window_named "個別画像ウィンドウ - $work/home/holiday/photo.jpg\$" >/dev/null
window_named "サムネイル画像ウィンドウ - $work/home/holiday .*画像数＝2" >/dev/null
kill "$pid"
wait "$pid" 2>/dev/null || true

HOME="$work/home" "$work/app/Lumicade10" "$work/home/missing.jpg" &
pid=$!
box=$(window_named "ファイルがありません")
xdotool windowfocus --sync "$box"
xdotool key Return
# As after a plain start: the remembered folder.
window_named "サムネイル画像ウィンドウ - $work/home/holiday " >/dev/null
echo "opening from outside end to end: passed"
