#!/usr/bin/env bash
# End to end: SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the program as
# its folder window's close does: the selection is saved, and neither work files nor the edit
# folder of a running external edit are left behind. A display server that goes away ends it the
# same way as far as it can.
set -Eeuo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
children=
cleanup() {
    [ -n "${pid:-}" ] && stop_program "$pid"
    for c in $children; do kill "$c" 2>/dev/null || true; done
    [ -n "${xserver:-}" ] && kill "$xserver" 2>/dev/null
    rm -rf "$work"
}
trap cleanup EXIT
trap 'echo "end_signals.sh: line $LINENO failed" >&2' ERR
mkdir -p "$work/home/pictures/more" "$work/app" "$work/tmp"
program_copy "$program_dir" "$work/app"
convert -size 60x40 gradient:navy-orange "BMP3:$work/home/pictures/sky.bmp"
tiny_bmp >"$work/home/pictures/more/b.bmp"

selected() { od -An -tu2 -N2 "$work/app/FOLFIL.dat" | tr -d ' '; }

# Starts the program, picks the second folder and starts an external edit of its picture.
start_and_edit() {
    TMPDIR="$work/tmp" HOME="$work/home" "$work/app/Lumicade10" &
    pid=$!
    window_named "サムネイル画像ウィンドウ - $work/home/pictures " >/dev/null
    # The second folder of the list: the folder window's list takes the arrow key.
    folder=$(window_named "フォルダウィンドウ")
    xdotool windowactivate --sync "$folder" 2>/dev/null || xdotool windowfocus --sync "$folder"
    sleep 0.3
    xdotool key Down
    thumbs=$(window_named "サムネイル画像ウィンドウ - $work/home/pictures/more ")
    [ "$(selected)" = 0 ] || { echo "the list file changed before the end" >&2; exit 1; }

    # An external edit of the shown picture: its folder lies in TMPDIR while the editor runs.
    image=$(open_by_click "$thumbs" "個別画像ウィンドウ - " "-10 5 20")
    read -r ix iy _ _ < <(geometry "$image")
    xdotool mousemove $((ix + 100)) $((iy + 120))
    sleep 0.5
    xdotool windowfocus --sync "$image"
    sleep 0.3
    xdotool key alt+e
    sleep 0.3
    xdotool key u
    for _ in $(seq 50); do
        ls -d "$work/tmp"/lumicade-edit-* >/dev/null 2>&1 && break
        sleep 0.1
    done
    ls -d "$work/tmp"/lumicade-edit-* >/dev/null 2>&1 ||
        { echo "the external edit made no folder" >&2; exit 1; }
    # The paint program outlives us by design; the script ends it when it is done.
    for _ in $(seq 50); do
        editor=$(pgrep -P "$pid" || true)
        [ -n "$editor" ] && break
        sleep 0.1
    done
    children="$children $editor"
}

# Waits for the end; then the selection is saved and nothing of ours is left.
expect_orderly_end() { # what ended it, the exit status expected
    await_end "$pid" 100 || { echo "$1 did not end the program" >&2; exit 1; }
    status=0
    wait "$pid" || status=$?
    pid=
    [ "$status" = "$2" ] || { echo "$1: the program ended with status $status" >&2; exit 1; }
    [ "$(selected)" = 1 ] || { echo "$1: the selection was not saved" >&2; exit 1; }
    # The private work folder and the edit folders, both "lumicade-…" in TMPDIR.
    left=$(find "$work/tmp" -mindepth 1 -maxdepth 1 -name 'lumicade-*' | wc -l)
    [ "$left" = 0 ] || { echo "$1: $left folder(s) of ours left in the temporary folder" >&2; exit 1; }
    echo "$1: ended in order"
    # Back to the first folder for the next round.
    printf '\0\0' | dd of="$work/app/FOLFIL.dat" bs=1 count=2 conv=notrunc status=none
}

for signal in TERM INT HUP; do
    start_and_edit
    kill -s "$signal" "$pid"
    expect_orderly_end "SIG$signal" 0
done

# A display that goes away: the toolkit ends the process (status 1), as far as it can in order.
# A display of our own, away from the low numbers that desktops and other runs take.
for n in $(seq 150 199); do
    [ -e "/tmp/.X$n-lock" ] || [ -e "/tmp/.X11-unix/X$n" ] || break
done
Xvfb ":$n" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
export DISPLAY=":$n"
for _ in $(seq 50); do
    xdotool getmouselocation >/dev/null 2>&1 && break
    sleep 0.1
done
start_and_edit
kill "$xserver"
wait "$xserver" 2>/dev/null || true
xserver=
expect_orderly_end "a lost display" 1
echo "end signals end to end: passed"
