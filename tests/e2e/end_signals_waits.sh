#!/usr/bin/env bash
# End to end under openbox: an end signal ends the program at once wherever it waits: while the
# pointer rests on a tool bar button of the image or the thumbnail window (the program was started
# with a picture), and while a box of the start-up is shown. Each time it ends with success and
# leaves no work folder.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
wm=
trap '[ -n "${pid:-}" ] && kill -KILL "$pid"; [ -n "$wm" ] && kill "$wm"; rm -rf "$work"' EXIT
mkdir -p "$work/home/pictures" "$work/empty" "$work/app" "$work/run"
chmod 700 "$work/run"
program_copy "$program_dir" "$work/app"
convert -size 60x40 gradient:navy-orange "BMP3:$work/home/pictures/a.bmp"
tiny_bmp >"$work/home/pictures/b.bmp"

openbox >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done

start() { # home, arguments
    local home=$1
    shift
    rm -f "$work/app/FOLFIL.dat"
    HOME="$home" XDG_RUNTIME_DIR="$work/run" "$work/app/Lumicade10" "$@" &
    pid=$!
}

expect_end() { # what ended it
    await_end "$pid" 100 || { echo "$1 did not end the program" >&2; exit 1; }
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = 0 ] || { echo "$1: the program ended with status $status" >&2; exit 1; }
    left=$(find "$work/run" -mindepth 1 -maxdepth 1 -name 'lumicade-*' | wc -l)
    [ "$left" = 0 ] || { echo "$1: $left work folder(s) left" >&2; exit 1; }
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
    expect_end "SIG$signal on the image window's tool bar"
done

start "$work/home" "$work/home/pictures"
thumbs=$(window_named "^サムネイル画像ウィンドウ - $work/home/pictures ")
rest_on_toolbar "$thumbs"
kill -s TERM "$pid"
expect_end "SIGTERM on the thumbnail window's tool bar"

# A home without pictures: the start-up's search finds none and says so in a box.
start "$work/empty"
window_named "^$work/empty" >/dev/null
kill -s TERM "$pid"
expect_end "SIGTERM at the box of the start-up"
echo "end signals in every wait end to end: passed"
