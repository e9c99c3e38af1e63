#!/usr/bin/env bash
# End to end under a real window manager (openbox): copy two marked files into a folder that
# holds one of them, 30 times in one run of the program. Each time the overwrite question must
# grow to show its button row, and 中止 must end it. The question asks the window manager for
# no close, minimise or maximise function (_MOTIF_WM_HINTS).
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

runs=${COPY_QUESTION_RUNS:-30}
mkdir -p "$work/home/a-source" "$work/home/b-target" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/a-source/pal8.bmp"
tiny_bmp 40 90 >"$work/home/a-source/r0.bmp"
tiny_bmp 60 10 >"$work/home/b-target/pal8.bmp"

start_window_manager
launch HOME="$work/home" "$work/app/Lumicade10"
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/a-source ")

fail() { e2e_fail "copy question, run $1: $2"; }

# Waits until the window manager has made the window the active one.
active() { [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ]; }
focused() { soon 100 active "$1"; }

size_of() { xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p'; }
size_is() { [ "$(size_of "$1")" = "$2" ]; }

# Ctrl+A, Ctrl+C in the thumbnail window: all marked, then the copy's folder dialog.
ask_copy() {
    timeout 10 xdotool windowactivate --sync "$thumbs" || true
    xdotool key ctrl+a ctrl+c
}

for run in $(seq "$runs"); do
    dialog=$(until_window "ファイルのコピー" ask_copy)
    focused "$dialog" || fail "$run" "the folder dialog has no focus"
    xdotool key ctrl+a
    xdotool type --delay 2 "$work/home/b-target/"
    xdotool key Return
    question=$(window_named "コピー、移動及び上書きの確認")
    focused "$question" || fail "$run" "the question did not come to the front"
    soon 200 size_is "$question" 488x269 ||
        fail "$run" "the question stays at $(size_of "$question"), its buttons hidden"
    if [ "$run" = 1 ]; then
        hints=$(xprop -id "$question" _MOTIF_WM_HINTS | sed 's/.*= //')
        IFS=', ' read -r flags functions _ <<<"$hints"
        ((flags & 1)) || fail "$run" "no motif function hints: $hints"
        ((functions & 0x38)) && fail "$run" "motif hints allow close, minimise or maximise: $hints"
    fi
    read -r qx qy _ _ < <(geometry "$question")
    # 中止, in the button row below the first height; a press the busy program missed is given again.
    until click_at $((qx + 415)) $((qy + 231)) && soon 100 window_hidden "コピー、移動及び上書きの確認"; do
        [ "$SECONDS" -lt "$e2e_end" ] || fail "$run" "中止 did not end the question"
    done
done
cmp -s "$work/home/b-target/pal8.bmp" <(tiny_bmp 60 10) || fail "$runs" "the target was overwritten"
echo "copy question end to end: $runs runs passed"
