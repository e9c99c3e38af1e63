#!/usr/bin/env bash
# End to end under a real window manager (openbox): copy two marked files into a folder that
# holds one of them, 30 times in one run of the program. Each time the overwrite question must
# grow to show its button row, and 中止 must end it. The question asks the window manager for
# no close, minimise or maximise function (_MOTIF_WM_HINTS).
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

runs=${COPY_QUESTION_RUNS:-30}
work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && stop_program "$pid"; [ -n "${wm:-}" ] && kill "$wm" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home/a-source" "$work/home/b-target" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/a-source/pal8.bmp"
tiny_bmp 40 90 >"$work/home/a-source/r0.bmp"
tiny_bmp 60 10 >"$work/home/b-target/pal8.bmp"

openbox >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
HOME="$work/home" "$work/app/Lumicade10" &
pid=$!
thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/a-source ")

fail() {
    echo "copy question, run $1: $2" >&2
    import -window root "${E2E_SCREENSHOT:-/dev/null}" 2>/dev/null || true
    exit 1
}

# Waits until the window has the focus.
focused() {
    for _ in $(seq 50); do
        [ "$(xdotool getactivewindow 2>/dev/null)" = "$1" ] && return 0
        sleep 0.1
    done
    return 1
}

# The client size of the question, once it has settled.
settled_size() {
    local size= last=
    for _ in $(seq 30); do
        size=$(xdotool getwindowgeometry "$1" | sed -n 's/.*Geometry: //p')
        [ "$size" = 488x269 ] && break
        [ "$size" = "$last" ] && [ -n "$size" ] && sleep 0.1
        last=$size
        sleep 0.1
    done
    echo "$size"
}

for run in $(seq "$runs"); do
    # A loaded machine may take the keys before the window can; they are asked again.
    dialog=
    for _ in 1 2 3; do
        xdotool windowactivate --sync "$thumbs"
        xdotool key ctrl+a ctrl+c
        dialog=$(window_named "ファイルのコピー" 50 2>/dev/null) && break
    done
    [ -n "$dialog" ] || fail "$run" "no folder dialog"
    focused "$dialog" || fail "$run" "the folder dialog has no focus"
    xdotool key ctrl+a
    xdotool type --delay 2 "$work/home/b-target/"
    xdotool key Return
    question=$(window_named "コピー、移動及び上書きの確認" 50) || fail "$run" "no question"
    focused "$question" || fail "$run" "the question did not come to the front"
    size=$(settled_size "$question")
    [ "$size" = 488x269 ] || fail "$run" "the question stays at $size, its buttons hidden"
    if [ "$run" = 1 ]; then
        hints=$(xprop -id "$question" _MOTIF_WM_HINTS | sed 's/.*= //')
        IFS=', ' read -r flags functions _ <<<"$hints"
        ((flags & 1)) || fail "$run" "no motif function hints: $hints"
        ((functions & 0x38)) && fail "$run" "motif hints allow close, minimise or maximise: $hints"
    fi
    read -r qx qy _ _ < <(geometry "$question")
    click_at $((qx + 415)) $((qy + 231)) # 中止, in the button row below the first height
    for _ in $(seq 50); do
        xdotool search --onlyvisible --name "コピー、移動及び上書きの確認" >/dev/null 2>&1 || break
        sleep 0.1
    done
    if xdotool search --onlyvisible --name "コピー、移動及び上書きの確認" >/dev/null 2>&1; then
        fail "$run" "中止 did not end the question"
    fi
done
cmp -s "$work/home/b-target/pal8.bmp" <(tiny_bmp 60 10) || fail "$runs" "the target was overwritten"
echo "copy question end to end: $runs runs passed"
