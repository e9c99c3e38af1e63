#!/usr/bin/env bash
# End to end: the image window's keys in the real program. Right steps to the next picture, a
# photo larger than the screen opens fitted as "F" fits it, "+" zooms from there, "0" shows its
# own size in a window no larger than the screen, where Down and a drag with the left button move
# the part seen, and Escape closes the window.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 100x80 gradient:navy-orange "BMP3:$work/home/pictures/a.bmp"
convert -size 1600x1200 gradient:teal-yellow "BMP3:$work/home/pictures/b.bmp"

launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ")

# The first thumbnail (a.bmp) lies left of the page's middle.
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $work/home/pictures/a.bmp" "-120 -100 -80 -60")

# Keys go to the window with the keyboard focus; the pointer rests away from the tool bar.
read -r ix iy _ _ < <(geometry "$image")
xdotool mousemove $((ix + 60)) $((iy + 200))
width_of() { read -r _ _ w _ < <(geometry "$image"); echo "$w"; }
width_is() { [ "$(width_of)" -eq "$1" ]; }
# Keys reach the program as events, so one press is enough; then the state it brings is awaited.
key_until() { # key what command args...
    local key=$1 what=$2
    shift 2
    focus_window "$image"
    xdotool key "$key"
    wait_for "$what after $key ($(width_of) wide before)" "$@"
}

width_within() { local w; w=$(width_of); [ "$w" -ge "$1" ] && [ "$w" -le "$2" ]; }
key_until Right "the next picture" window_shown "^個別画像ウィンドウ - $work/home/pictures/b.bmp$"
# The client area is the picture with 20 pixels on every side, fitted as F fits it.
wait_for "the fitted width of the large photo" width_is $((40 + 1177))
key_until plus "the zoomed width" width_within $((40 + 1178)) 1280

# What the window shows changes: a piece of its picture area, before and after.
read -r ix iy _ _ < <(geometry "$image")
piece() { import -window root -crop 64x64+$((ix + 300))+$((iy + 300)) +repage rgb:- | md5sum; }
seen=$(piece)
moved() { [ "$(piece)" != "$seen" ]; }
key_until 0 "the photo at its own size" moved
width_within $((40 + 1178)) 1280 || e2e_fail "at its own size the window is $(width_of) wide"
read -r ix iy _ _ < <(geometry "$image")
seen=$(piece)
key_until Down "the picture moved by Down" moved
seen=$(piece)
xdotool mousemove $((ix + 400)) $((iy + 600)) mousedown 1
xdotool mousemove $((ix + 400)) $((iy + 550))
xdotool mousemove $((ix + 400)) $((iy + 400))
wait_for "the picture moved by a drag" moved
xdotool mouseup 1
key_until f "the fitted width" width_is $((40 + 1177))
key_until Escape "the closed window" window_hidden "個別画像ウィンドウ"
kill -0 "$pid" || e2e_fail "the program ended"
echo "image window keys end to end: passed"
