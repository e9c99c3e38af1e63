#!/usr/bin/env bash
# End to end on a high-resolution screen: everything drawn twice as large, by QT_SCALE_FACTOR=2
# and by the screen's own Xft.dpi of 192 (and of 144, rounded). The pointer at a place of the client area (logical
# pixels, twice that in screen pixels) hits what is drawn there: a thumbnail, the toolbar's page
# and view buttons, the width box, a row of the information list.
# Run under an X server of 2560 x 2048 that keeps its properties (-noreset).
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/alpha" "$work/app"
export HOME=$work/home
program_copy "$program_dir" "$work/app"
for i in $(seq 10 39); do tiny_bmp "$i" 80 >"$work/home/alpha/a$i.bmp"; done
thumbs_title="サムネイル画像ウィンドウ - $work/home/alpha "

# A press at logical client point (x, y) of a window: screen pixels are twice as many.
press_at() { # window x y
    local wx wy
    read -r wx wy _ _ < <(geometry "$1")
    click_at $((wx + 2 * $2)) $((wy + 2 * $3))
}

# Presses until a window of that name is there: a press while a page is still being drawn waits
# for the drawing and may be taken as part of it.
press_until() { # window x y name
    until_window "$4" press_at "$1" "$2" "$3"
}

# 120 typed into the width box of window $1: fewer thumbnails to a page.
set_width() {
    press_at "$1" 367 33
    xdotool key End BackSpace BackSpace BackSpace
    xdotool type 120
    xdotool keydown Return
    sleep 0.3
    xdotool keyup Return
}

check_run() { # what sets the scale
    launch "$work/app/Lumicade10" "$work/home/alpha"
    local thumbs image list
    thumbs=$(window_named "$thumbs_title.*ページ＝1／2")
    read -r _ _ w h < <(geometry "$thumbs")
    [ "$w" -ge 1500 ] || e2e_fail "$1: the thumbnail window is $w x $h, not twice as large"

    # The third thumbnail of the first row.
    image=$(press_until "$thumbs" 329 105 "個別画像ウィンドウ - $work/home/alpha/a12.bmp\$")
    xdotool windowmove "$image" 1900 1700
    # The next-page button, then a new width.
    press_until "$thumbs" 218 35 "$thumbs_title.*ページ＝2／2" >/dev/null
    until_window "$thumbs_title.*ページ＝[0-9]／3" set_width "$thumbs" >/dev/null
    # The list view's button, then the sixth row of the list opens its file.
    list=$(press_until "$thumbs" 150 35 "画像情報一覧ウィンドウ - $work/home/alpha ")
    press_until "$list" 140 138 "個別画像ウィンドウ - $work/home/alpha/a15.bmp\$" >/dev/null
    stop_program "$pid"
    rm -rf "${XDG_RUNTIME_DIR:?}"/*
    echo "$1: passed"
}

QT_SCALE_FACTOR=2 check_run "QT_SCALE_FACTOR=2"
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t192\n')"
check_run "Xft.dpi 192"
# 1.5 is rounded to a whole scale, so that the pixel art stays crisp.
xprop -root -f RESOURCE_MANAGER 8s -set RESOURCE_MANAGER "$(printf 'Xft.dpi:\t144\n')"
check_run "Xft.dpi 144"
echo "high-resolution screen end to end: passed"
