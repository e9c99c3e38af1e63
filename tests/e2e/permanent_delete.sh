#!/usr/bin/env bash
# End to end under openbox: with no Trash to take a file, deleting the shown picture asks whether
# to delete it for good. Enter and Escape at that question keep the file (Del, Enter, Enter must
# not destroy it); only はい deletes it.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pictures" "$work/home/data" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/home/pictures/a.bmp"
tiny_bmp 80 20 >"$work/home/pictures/b.bmp"
echo "not a folder" >"$work/home/data/Trash" # the home Trash cannot be made

start_window_manager
shown="$work/home/pictures/a.bmp"
launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10" "$shown"
image=$(window_named "^個別画像ウィンドウ - $shown\$")

# The id of a shown window titled $1 other than $2.
other_window() {
    local id
    for id in $(xdotool search --onlyvisible --name "$1" 2>/dev/null); do
        [ "$id" != "$2" ] && { echo "$id"; return 0; }
    done
    return 1
}
closed() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }
press() { # key $2 in window $1
    xdotool windowactivate --sync "$1" 2>/dev/null || true
    focus_window "$1"
    xdotool key "$2"
}

# Del, then Enter at "delete it?", then $1 at "cannot go to the Trash: delete for good?".
delete_answering() {
    press "$image" Delete
    wait_for "the delete question" other_window "^ファイル削除の確認$" none
    first=$(other_window "^ファイル削除の確認$" none)
    press "$first" Return
    wait_for "the delete question to close" closed "$first"
    wait_for "the question whether to delete for good" other_window "^ファイル削除の確認$" "$first"
    second=$(other_window "^ファイル削除の確認$" "$first")
    press "$second" "$1"
    wait_for "the second question to close" closed "$second"
}

for answer in Return Escape; do
    delete_answering "$answer"
    [ -f "$shown" ] || e2e_fail "$answer at the question deleted the file"
    [ "$(xdotool getwindowname "$image")" = "個別画像ウィンドウ - $shown" ] ||
        e2e_fail "$answer: the window says $(xdotool getwindowname "$image")"
done

delete_answering alt+y
window_named "^個別画像ウィンドウ - $shown（削除）\$" >/dev/null
[ ! -e "$shown" ] || e2e_fail "はい left the file"
echo "permanent delete end to end: passed"
