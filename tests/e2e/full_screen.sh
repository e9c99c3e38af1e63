#!/usr/bin/env bash
# End to end under openbox: F11 shows the image window's picture alone on the whole screen,
# fitted on black, where Right and Left step, and Escape brings the window back at its size and
# place; a slide show at one second shows the folder's three pictures one after the other, the
# keys staying with it, and Escape ends it.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

pictures=$work/home/pictures
mkdir -p "$pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 320x160 xc:red "BMP3:$pictures/a.bmp"
convert -size 320x160 xc:lime "BMP3:$pictures/b.bmp"
convert -size 320x160 xc:blue "BMP3:$pictures/c.bmp"

start_window_manager
launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $pictures ")
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $pictures/a.bmp" "-200 -160 -120 -100 -80")
read -r ix iy iw ih < <(geometry "$image")
xdotool mousemove $((ix + 60)) $((iy + 200))

colour_at() { import -window root -crop "1x1+$1+$2" -depth 8 txt:- | sed -n '2s/.*\(#[0-9A-F]\{6\}\).*/\1/p'; }
colour_is() { [ "$(colour_at "$1" "$2")" = "$3" ]; }
covers_screen() { [ "$(geometry "$1")" = "0 0 1280 1024 " ]; }
window_back() { [ "$(geometry "$image")" = "$ix $iy $iw $ih " ]; }
keep_shot() { [ -z "${E2E_SHOTS:-}" ] || import -window root "$E2E_SHOTS/$1.png"; }

focus_window "$image"
xdotool key F11
screen=$(window_named "^全画面表示$")
wait_for "the full screen over the whole screen ($(geometry "$screen"))" covers_screen "$screen"
# 320 x 160 fitted into 1280 x 1024: 1280 x 640 from the top at 192, black above and below.
wait_for "the picture in the middle of the screen" colour_is 640 512 "#FF0000"
for at in "3 200" "1276 820" "640 512"; do
    colour_is $at "#FF0000" || e2e_fail "no red at $at: $(colour_at $at)"
done
for at in "640 100" "640 900" "3 3"; do
    colour_is $at "#000000" || e2e_fail "not black at $at: $(colour_at $at)"
done
keep_shot full-screen
# A step keeps the keys in the view, though the image window beneath shows the next picture.
focus_window "$screen"
xdotool key Right
wait_for "the next picture on the screen" colour_is 640 512 "#00FF00"
focused_on() { [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]; }
wait_for "the keys back in the view" focused_on "$screen"
xdotool key Left
wait_for "the first picture again" colour_is 640 512 "#FF0000"
wait_for "the keys back in the view" focused_on "$screen"
xdotool key Escape
window_gone "^全画面表示$"
wait_for "the image window at its size and place ($(geometry "$image"))" window_back

# The slide show from the image window's menu, at one second.
focus_window "$image"
xdotool key alt+v w
dialog=$(window_named "^スライドショー$")
focus_window "$dialog"
xdotool key ctrl+a
xdotool type 1
xdotool key Return
started=$(date +%s%N)
window_named "^全画面表示$" >/dev/null
seen=""
three_colours() {
    local c
    c=$(colour_at 640 512)
    case "$seen" in *"$c"*) ;; *) seen="$seen $c" ;; esac
    [[ "$seen" == *"#FF0000"* && "$seen" == *"#00FF00"* && "$seen" == *"#0000FF"* ]]
}
wait_for "the three pictures in turn (seen:$seen)" three_colours
echo "the slide show showed its three pictures within $((($(date +%s%N) - started) / 1000000)) ms"
keep_shot slide-show
screen=$(window_named "^全画面表示$")
wait_for "the keys with the slide show" focused_on "$screen"
xdotool key Escape
window_gone "^全画面表示$"
window_shown "個別画像ウィンドウ - $pictures/" || e2e_fail "the image window went with the slide show"
kill -0 "$pid" || e2e_fail "the program ended"
echo "full screen and slide show end to end: passed"
