#!/usr/bin/env bash
# End to end under openbox: with no Trash to take a file, deleting the shown picture asks whether
# to delete it for good. Enter and Escape at that question keep the file (Del, Enter, Enter must
# not destroy it); only はい deletes it.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

work=$(mktemp -d)
wm=
trap '[ -n "${pid:-}" ] && stop_program "$pid"; [ -n "$wm" ] && kill "$wm"; rm -rf "$work"' EXIT
mkdir -p "$work/home/pictures" "$work/home/data" "$work/app" "$work/run"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/pictures/a.bmp"
tiny_bmp 80 20 >"$work/home/pictures/b.bmp"
echo "not a folder" >"$work/home/data/Trash" # the home Trash cannot be made

openbox >"$work/openbox.log" 2>&1 &
wm=$!
for _ in $(seq 100); do
    xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id' && break
    sleep 0.1
done
HOME="$work/home" XDG_DATA_HOME="$work/home/data" XDG_RUNTIME_DIR="$work/run" \
    "$work/app/Lumicade10" "$work/home/pictures/a.bmp" &
pid=$!
shown="$work/home/pictures/a.bmp"
image=$(window_named "^個別画像ウィンドウ - $shown\$")

# The id of a window titled $1 other than $2, once one shows (up to 30 seconds).
new_window_named() {
    for _ in $(seq 300); do
        for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
            [ "$id" != "$2" ] && { echo "$id"; return 0; }
        done
        sleep 0.1
    done
    echo "no new window named '$1' appeared" >&2
    return 1
}
gone() { # window $1 has closed (up to 30 seconds)
    for _ in $(seq 300); do
        xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1" || return 0
        sleep 0.1
    done
    echo "window $1 did not close" >&2
    return 1
}
press() { # key $2 in window $1
    xdotool windowactivate --sync "$1" 2>/dev/null || xdotool windowfocus --sync "$1"
    sleep 0.3
    xdotool key "$2"
}

# Del, then Enter at "delete it?", then $1 at "cannot go to the Trash: delete for good?".
delete_answering() {
    press "$image" Delete
    first=$(new_window_named "^ファイル削除の確認$" none)
    press "$first" Return
    gone "$first"
    second=$(new_window_named "^ファイル削除の確認$" "$first")
    press "$second" "$1"
    gone "$second"
}

for answer in Return Escape; do
    delete_answering "$answer"
    [ -f "$shown" ] || { echo "$answer at the question deleted the file" >&2; exit 1; }
    [ "$(xdotool getwindowname "$image")" = "個別画像ウィンドウ - $shown" ] ||
        { echo "$answer: the window says $(xdotool getwindowname "$image")" >&2; exit 1; }
done

delete_answering alt+y
window_named "^個別画像ウィンドウ - $shown（削除）\$" 100 >/dev/null ||
    { echo "はい did not delete the file" >&2; exit 1; }
[ ! -e "$shown" ] || { echo "はい left the file" >&2; exit 1; }
echo "permanent delete end to end: passed"
