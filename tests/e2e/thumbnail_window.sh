#!/usr/bin/env bash
# End to end: choose a folder in the folder window's list, see its first page of thumbnails,
# hover a thumbnail and see the status line change, turn the page with the toolbar.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/alpha" "$work/home/beta" "$work/app"
program_copy "$program_dir" "$work/app"

for i in $(seq 10 39); do tiny_bmp "$i" 80 >"$work/home/alpha/a$i.bmp"; done
for i in 10 11 12; do tiny_bmp 20 "$i" >"$work/home/beta/b$i.bmp"; done

shot_of() { # file x y w h
    import -window root -crop "$4x$5+$2+$3" +repage "$1"
}

launch HOME="$work/home" "$work/app/Lumicade10"
folder=$(window_named "フォルダウィンドウ - フォルダ総数＝2")
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/alpha .*ページ＝1／2")

# The second folder of the list, chosen with the keyboard in COMBO1; a click the busy program
# missed is given again.
read -r fx fy _ _ < <(geometry "$folder")
choose_folder() { # key
    click_at $((fx + 200)) $((fy + 20 + 12))
    xdotool key "$1" Return
}
until_window "サムネイル画像ウィンドウ - $work/home/beta " choose_folder Down >/dev/null
thumbs=$(until_window "サムネイル画像ウィンドウ - $work/home/alpha .*ページ＝1／2" choose_folder Up)

# Hovering the first thumbnail writes its information into the status line (EDIT4).
read -r tx ty _ _ < <(geometry "$thumbs")
status_x=$((tx + 460)) status_y=$((ty + 20 + 2))
xdotool mousemove $((tx + 300)) $((ty + 20 + 600))
# The status line settles once the pointer rests off the thumbnails.
shot_of "$work/before.png" $status_x $status_y 300 20
unchanged() {
    shot_of "$work/again.png" $status_x $status_y 300 20
    compare -metric AE "$work/before.png" "$work/again.png" null: 2>/dev/null && return 0
    mv "$work/again.png" "$work/before.png"
    return 1
}
sleep 0.5
wait_for "the status line to settle" unchanged
title=$(xdotool getwindowname "$thumbs")
grid_x=$((tx + 40)) grid_y=$((ty + 20 + 60))
changed() {
    local dx dy rc
    for dx in 0 20 40 60 80 100; do
        for dy in 0 20 40 60; do
            xdotool mousemove $((grid_x + dx)) $((grid_y + dy))
            sleep 0.4
            shot_of "$work/after.png" $status_x $status_y 300 20
            rc=0
            compare -metric AE "$work/before.png" "$work/after.png" null: 2>/dev/null || rc=$?
            [ "$rc" -eq 1 ] && return 0 # 1: the pictures differ; 2 would be an error
        done
    done
    return 1
}
wait_for "hovering the thumbnails to change the status line" changed

# The next-page button of the toolbar (PICTURE1 at the top of the client area).
until_window "サムネイル画像ウィンドウ - $work/home/alpha .*ページ＝2／2" \
    click_at $((tx + 218)) $((ty + 20 + 15)) >/dev/null
echo "thumbnail window end to end: passed ($title)"
