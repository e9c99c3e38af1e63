#!/usr/bin/env bash
# End to end: SIGTERM, SIGINT and SIGHUP (a logout, Ctrl+C, a closed terminal) end the program as
# its folder window's close does: the selection is saved and no work files are left behind; the
# folder of a running external edit stays while its paint program may still save there, and goes
# once that program has ended. A display server that goes away ends it the same way as far as it
# can.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures/more" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 60x40 gradient:navy-orange "BMP3:$work/home/pictures/sky.bmp"
tiny_bmp >"$work/home/pictures/more/b.bmp"

selected() { od -An -tu2 -N2 "$work/app/FOLFIL.dat" | tr -d ' '; }
edit_folder() { ls -d "$TMPDIR"/lumicade-edit-* >/dev/null 2>&1; }
no_edit_folder() { ! edit_folder; }
# The paint program outlives us by design; the script ends it when it is done.
editor_started() {
    editor=$(pgrep -P "$pid" || true)
    [ -n "$editor" ] && e2e_pids+=("$editor") && e2e_names+=("the paint program")
}

# Alt+E, U in the image window: an external edit of the shown picture.
start_edit() {
    focus_window "$image"
    xdotool key alt+e
    sleep 0.3
    xdotool key u
}

# Down in the folder window's list: the second folder.
second_folder() {
    focus_window "$folder"
    xdotool key Down
}

# Starts the program, picks the second folder and starts an external edit of its picture.
start_and_edit() {
    launch HOME="$work/home" "$work/app/Lumicade10"
    window_named "サムネイル画像ウィンドウ - $work/home/pictures " >/dev/null
    folder=$(window_named "フォルダウィンドウ")
    thumbs=$(until_window "サムネイル画像ウィンドウ - $work/home/pictures/more " second_folder)
    [ "$(selected)" = 0 ] || e2e_fail "the list file changed before the end"

    # An external edit of the shown picture: its folder lies in TMPDIR while the editor runs.
    image=$(open_by_click "$thumbs" "個別画像ウィンドウ - " "-10 5 20")
    read -r ix iy _ _ < <(geometry "$image")
    xdotool mousemove $((ix + 100)) $((iy + 120))
    until start_edit && soon 100 edit_folder; do
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "the external edit made no folder"
    done
    wait_for "the paint program" editor_started
}

# Waits for the end; then the selection is saved and nothing of ours is left but the folder of
# the paint program (running, or "lost" with the display), which goes once that program ends.
expect_orderly_end() { # what ended it, the exit status expected, running or lost
    expect_end "$pid" "$2" "$1"
    [ "$(selected)" = 1 ] || e2e_fail "$1: the selection was not saved"
    # The private work folder, "lumicade-…" in TMPDIR beside the edit folders.
    left=$(find "$TMPDIR" -mindepth 1 -maxdepth 1 -name 'lumicade-*' ! -name 'lumicade-edit-*' |
        wc -l)
    [ "$left" = 0 ] || e2e_fail "$1: $left work folder(s) of ours left in the temporary folder"
    # A paint program that lost its display may have ended by itself.
    [ "$3" = lost ] || edit_folder || e2e_fail "$1: the folder of the running paint program went"
    kill "$editor" 2>/dev/null || true
    wait_for "the edit folder to go after the paint program" no_edit_folder
    echo "$1: ended in order"
    # Back to the first folder for the next round.
    printf '\0\0' | dd of="$work/app/FOLFIL.dat" bs=1 count=2 conv=notrunc status=none
}

for signal in TERM INT HUP; do
    start_and_edit
    kill -s "$signal" "$pid"
    expect_orderly_end "SIG$signal" 0 running
done

# A display that goes away: the toolkit ends the process (status 1), as far as it can in order.
launch Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display"
xserver=$pid
wait_for "a second X server" test -s "$work/display"
export DISPLAY=":$(cat "$work/display")"
start_and_edit
kill "$xserver"
expect_orderly_end "a lost display" 1 lost
echo "end signals end to end: passed"
