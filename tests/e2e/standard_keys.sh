#!/usr/bin/env bash
# End to end: the everyday shortcuts through the real keyboard. "=", Ctrl++ and Ctrl+- zoom the
# image window, Ctrl+W closes it and the information window (its comment box holding the focus),
# Ctrl+Q in the thumbnail window ends the program, and Ctrl+W in the folder window ends it too.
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

# The thumbnail's menu (a right click) and its information item, by its letter.
info_by_menu() {
    local x y w h dx
    read -r x y w h < <(geometry "$thumbs")
    for dx in -120 -100 -80 -60; do
        xdotool mousemove $((x + w / 2 + dx)) $((y + h / 2 + 5))
        sleep 0.3
        xdotool mousedown 3
        sleep 0.2
        xdotool mouseup 3
        sleep 0.5
        xdotool key r
        window_named "画像情報ー" 20 >/dev/null && return 0
    done
    return 0
}
info=$(until_window "画像情報ー$work/home/pictures/a.bmp" info_by_menu)
focus_window "$info"
xdotool key ctrl+w
wait_for "the information window closed by Ctrl+W" window_hidden "画像情報ー"

focus_window "$thumbs"
xdotool key ctrl+q
expect_end "$pid" 0 "Ctrl+Q"

launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10"
folder=$(window_named "フォルダウィンドウ")
focus_window "$folder"
# A press the program, just started, missed is given again.
close_by_key() {
    xdotool key ctrl+w
    await_end "$pid" 50
}
wait_for "the end after Ctrl+W in the folder window" close_by_key
expect_end "$pid" 0 "Ctrl+W in the folder window"
echo "standard keys end to end: passed"
