#!/usr/bin/env bash
# End to end: click a thumbnail and the image window shows the picture; zoom in twice with the
# toolbar; save as PNG through the menu and the file dialog, and find the file at the zoomed size.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 600x400 gradient:navy-orange "BMP3:$work/home/pictures/sky.bmp"

launch HOME="$work/home" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ")

# The only thumbnail lies in the middle of the page.
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $work/home/pictures/sky.bmp" "-10 5 20")

# Zoom in twice: the enlarge button of the image window's tool bar. The client area is the
# picture with 20 pixels on every side, below a tool bar; the window is never narrower than the
# tool bar, which is why the picture is wider than that.
width_of() { read -r _ _ w _ < <(geometry "$image"); echo "$w"; }
read -r ix iy _ _ < <(geometry "$image")
wider_than() { [ "$(width_of)" -gt "$1" ]; }
for _ in 1 2; do
    before=$(width_of)
    while :; do
        click_at $((ix + 218)) $((iy + 20 + 14))
        soon 50 wider_than "$before" && break
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "the enlarge button did not zoom ($before wide)"
    done
done

# Save as PNG: Alt+F, A opens the file dialog; its name field takes the whole path. The pointer
# leaves the tool bar first (while it rests on a button, the button's tip owns the loop).
xdotool mousemove $((ix + 100)) $((iy + 120))
open_save_dialog() {
    focus_window "$image"
    xdotool key alt+f
    sleep 0.3
    xdotool key a
}
dialog=$(until_window "名前を付けて保存" open_save_dialog)
focus_window "$dialog"
xdotool type --delay 20 "$work/home/pictures/zoomed.png"
xdotool key Return
saved() { [ -s "$work/home/pictures/zoomed.png" ] && window_shown "^$work/home/pictures/zoomed.png$"; }
wait_for "the saved file and the image window retitled after save as" saved
size=$(identify -format '%m %wx%h' "$work/home/pictures/zoomed.png")
case $size in
"PNG 600x400") e2e_fail "the picture was saved, but not zoomed: $size" ;;
PNG\ *) ;;
*) e2e_fail "not a PNG: $size" ;;
esac
echo "image window end to end: passed (saved $size)"
