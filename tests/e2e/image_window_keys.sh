#!/usr/bin/env bash
# End to end: the image window's keys in the real program. Right steps to the next picture, "+"
# zooms it, "F" fits a photo larger than the screen, Escape closes the window.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && stop_program "$pid"; rm -rf "$work"' EXIT
mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 100x80 gradient:navy-orange "BMP3:$work/home/pictures/a.bmp"
convert -size 1600x1200 gradient:teal-yellow "BMP3:$work/home/pictures/b.bmp"

HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10" &
pid=$!
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ") ||
    { echo "the thumbnail window did not appear" >&2; exit 1; }

# The first thumbnail (a.bmp) lies left of the page's middle.
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $work/home/pictures/a.bmp" "-120 -100 -80 -60")

# Keys go to the window with the keyboard focus; the pointer rests away from the tool bar.
read -r ix iy _ _ < <(geometry "$image")
xdotool mousemove $((ix + 60)) $((iy + 200))
key() {
    xdotool windowfocus --sync "$image"
    sleep 0.3
    xdotool key "$1"
    sleep 1.5
}
width_of() { read -r _ _ w _ < <(geometry "$image"); echo "$w"; }

key Right
window_named "^個別画像ウィンドウ - $work/home/pictures/b.bmp$" 50 >/dev/null ||
    { echo "Right did not show the next picture: $(xdotool getwindowname "$image")" >&2; exit 1; }

# The client area is the picture with 20 pixels on every side.
key plus
[ "$(width_of)" -eq $((40 + 1680)) ] || { echo "+ gave a width of $(width_of)" >&2; exit 1; }
key f
[ "$(width_of)" -eq $((40 + 1177)) ] || { echo "F gave a width of $(width_of)" >&2; exit 1; }

key Escape
for _ in $(seq 50); do
    xdotool search --onlyvisible --name "個別画像ウィンドウ" >/dev/null 2>&1 || break
    sleep 0.1
done
if xdotool search --onlyvisible --name "個別画像ウィンドウ" >/dev/null 2>&1; then
    echo "Escape did not close the image window" >&2
    exit 1
fi
kill -0 "$pid" || { echo "the program ended" >&2; exit 1; }
echo "image window keys end to end: passed"
