#!/usr/bin/env bash
# End to end: click a thumbnail and the image window shows the picture; zoom in twice with the
# toolbar; save as PNG through the menu and the file dialog, and find the file at the zoomed size.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && stop_program "$pid"; rm -rf "$work"' EXIT
mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 100x80 gradient:navy-orange "BMP3:$work/home/pictures/sky.bmp"

HOME="$work/home" "$work/app/Lumicade10" &
pid=$!
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ") ||
    { echo "the thumbnail window did not appear" >&2; exit 1; }

# The only thumbnail lies in the middle of the page.
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $work/home/pictures/sky.bmp" "-10 5 20")

# Zoom in twice: the enlarge button of the image window's tool bar.
read -r ix iy _ _ < <(geometry "$image")
click_at $((ix + 218)) $((iy + 20 + 14))
click_at $((ix + 218)) $((iy + 20 + 14))

# Save as PNG: Alt+F, A opens the file dialog; its name field takes the whole path. The pointer
# leaves the tool bar first (while it rests on a button, the button's tip owns the loop).
xdotool mousemove $((ix + 100)) $((iy + 120))
sleep 0.5
xdotool windowfocus --sync "$image"
sleep 0.3
xdotool key alt+f
sleep 0.3
xdotool key a
sleep 1.5
xdotool type --delay 20 "$work/home/pictures/zoomed.png"
xdotool key Return
for _ in $(seq 100); do
    [ -s "$work/home/pictures/zoomed.png" ] && break
    sleep 0.1
done
[ -s "$work/home/pictures/zoomed.png" ] || { echo "save as PNG wrote nothing" >&2; exit 1; }
size=$(identify -format '%m %wx%h' "$work/home/pictures/zoomed.png")
case $size in
"PNG 100x80") echo "the picture was saved, but not zoomed: $size" >&2; exit 1 ;;
PNG\ *) ;;
*) echo "not a PNG: $size" >&2; exit 1 ;;
esac
window_named "^$work/home/pictures/zoomed.png$" >/dev/null ||
    { echo "the image window was not retitled after save as" >&2; exit 1; }
echo "image window end to end: passed (saved $size)"
