#!/usr/bin/env bash
# End to end under openbox: Ctrl+Q while the overwrite question is asked stops the copy there and
# ends the program; the file in question stays as it was.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/a-source" "$work/home/b-target" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/a-source/pal8.bmp"
tiny_bmp 60 10 >"$work/home/b-target/pal8.bmp"

start_window_manager
launch HOME="$work/home" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/a-source ")

active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
ask_copy() {
    timeout 10 xdotool windowactivate --sync "$thumbs" || true
    xdotool key ctrl+a ctrl+c
}
dialog=$(until_window "ファイルのコピー" ask_copy)
soon 100 active "$dialog" || e2e_fail "the folder dialog has no focus"
xdotool key ctrl+a
xdotool type --delay 2 "$work/home/b-target/"
xdotool key Return
question=$(window_named "コピー、移動及び上書きの確認")
soon 100 active "$question" || e2e_fail "the question did not come to the front"
xdotool key ctrl+q
expect_end "$pid" 0 "Ctrl+Q in the overwrite question"
cmp -s "$work/home/b-target/pal8.bmp" <(tiny_bmp 60 10) || e2e_fail "the target was overwritten"
echo "Ctrl+Q in the copy question end to end: passed"
