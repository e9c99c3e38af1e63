#!/usr/bin/env bash
# End to end under openbox: an end signal ends the program at once wherever it waits: while the
# pointer rests on a tool bar button of the image or the thumbnail window (the program was started
# with a picture), and while a box of the start-up is shown. Each time it ends with success and
# leaves no work folder.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/empty" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 60x40 gradient:navy-orange "BMP3:$work/home/pictures/a.bmp"
tiny_bmp >"$work/home/pictures/b.bmp"

start_window_manager

start() { # home, arguments
    local home=$1
    shift
    rm -f "$work/app/FOLFIL.dat"
    launch HOME="$home" "$work/app/Lumicade10" "$@"
}

# Ends within 10 seconds with success, leaving no work folder.
expect_prompt_end() { # what ended it
    soon 100 ended "$pid" || e2e_fail "$1 did not end the program"
    expect_end "$pid" 0 "$1"
    left=$(find "$XDG_RUNTIME_DIR" -mindepth 1 -maxdepth 1 -name 'lumicade-*' | wc -l)
    [ "$left" = 0 ] || e2e_fail "$1: $left work folder(s) left"
    echo "$1: ended"
}

# The pointer on the second button of a window's tool bar, below its menu bar. The window's own
# origin on the screen: under a window manager, xdotool's geometry is the frame's.
rest_on_toolbar() {
    x=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left X: *//p')
    y=$(xwininfo -id "$1" | sed -n 's/.*Absolute upper-left Y: *//p')
    xdotool mousemove $((x + 40)) $((y + 36))
    sleep 1 # the program is in the button's loop now
}

for signal in TERM INT HUP; do
    start "$work/home" "$work/home/pictures/a.bmp"
    image=$(window_named "^個別画像ウィンドウ - $work/home/pictures/a.bmp\$")
    rest_on_toolbar "$image"
    kill -s "$signal" "$pid"
    expect_prompt_end "SIG$signal on the image window's tool bar"
done

start "$work/home" "$work/home/pictures"
thumbs=$(window_named "^サムネイル画像ウィンドウ - $work/home/pictures ")
rest_on_toolbar "$thumbs"
kill -s TERM "$pid"
expect_prompt_end "SIGTERM on the thumbnail window's tool bar"

# A home without pictures: the start-up's search finds none and says so in a box.
start "$work/empty"
window_named "^$work/empty" >/dev/null
kill -s TERM "$pid"
expect_prompt_end "SIGTERM at the box of the start-up"
echo "end signals in every wait end to end: passed"
