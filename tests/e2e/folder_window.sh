#!/usr/bin/env bash
# End to end: the real program under a virtual X server, driven by real X events. A home folder
# with image folders is searched on the first start, the folder window lists them, the program
# ends through its menu and the selection is kept in FOLFIL.dat.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/photos/2024" "$work/home/docs" "$work/app"
tiny_bmp >"$work/home/photos/a.bmp"
tiny_bmp >"$work/home/photos/2024/b.bmp"
printf 'x' >"$work/home/docs/readme.txt"
program_copy "$program_dir" "$work/app"

launch HOME="$work/home" "$work/app/Lumicade10"
win=$(window_named "フォルダウィンドウ - フォルダ総数＝2")
# The remembered folder opens in the thumbnail window.
window_named "サムネイル画像ウィンドウ" >/dev/null
[ -f "$work/app/FOLFIL.dat" ] || e2e_fail "the first start wrote no folder list"

end_through_menu "$win" "$pid"
[ -f "$work/app/FOLFIL.dat" ] || e2e_fail "the folder list is gone"
for f in WK@IN_F1.BMP WK@OT_F1.BMP; do
    [ ! -e "$work/app/$f" ] || e2e_fail "work file $f left behind"
done
echo "folder window end to end: passed"
