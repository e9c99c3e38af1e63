#!/usr/bin/env bash
# End to end: the everyday shortcuts through the real keyboard. "=", Ctrl++ and Ctrl+- zoom the
# image window, Ctrl+W closes it, and Ctrl+Q in the thumbnail window ends the program.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 600x400 gradient:navy-orange "BMP3:$work/home/pictures/a.bmp" # wider than the tool bar
convert -size 100x80 gradient:teal-yellow "BMP3:$work/home/pictures/b.bmp" # the first lies left of the middle

launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures ")
image=$(open_by_click "$thumbs" "個別画像ウィンドウ - $work/home/pictures/a.bmp" "-120 -100 -80 -60")

read -r ix iy _ _ < <(geometry "$image")
xdotool mousemove $((ix + 60)) $((iy + 200)) # away from the tool bar
width_of() { read -r _ _ w _ < <(geometry "$image"); echo "$w"; }
wider() { [ "$(width_of)" -gt "$1" ]; }
narrower() { [ "$(width_of)" -lt "$1" ]; }
key_until() { # key what command
    local key=$1 what=$2 before
    before=$(width_of)
    focus_window "$image"
    xdotool key "$key"
    wait_for "$what after $key ($before wide before)" "$3" "$before"
}

key_until equal "a wider window" wider
key_until ctrl+equal "a wider window" wider
key_until ctrl+plus "a wider window" wider
key_until ctrl+minus "a narrower window" narrower
focus_window "$image"
xdotool key ctrl+w
wait_for "the image window closed by Ctrl+W" window_hidden "個別画像ウィンドウ"
kill -0 "$pid" || e2e_fail "Ctrl+W ended the program"

focus_window "$thumbs"
xdotool key ctrl+q
expect_end "$pid" 0 "Ctrl+Q"
echo "standard keys end to end: passed"
