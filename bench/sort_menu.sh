#!/usr/bin/env bash
# The menu's three sorts in the real program on a large folder, timed from the key strokes that
# choose the sort to the page title that follows it (the page goes back to page 1).
# Run under a virtual X server:
#   xvfb-run -a -s '-screen 0 1280x1024x24' bench/sort_menu.sh PROGRAM_DIR FOLDER [ROUNDS]
set -euo pipefail
program_dir=$1 folder=$2 rounds=${3:-3}
source "$(dirname "$0")/../tests/e2e/lib.sh"

work=$(mktemp -d)
trap '[ -n "${pid:-}" ] && kill "$pid" 2>/dev/null; rm -rf "$work"' EXIT
mkdir -p "$work/home" "$work/app"
cp -r "$program_dir"/. "$work/app/"
rm -f "$work/app/FOLFIL.dat"
ln -s "$(realpath "$folder")" "$work/home/pictures" # the first start finds it through the link

now() { date +%s.%N; }
since() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "%.3f", b - a }'; }
HOME="$work/home" XDG_CACHE_HOME="$work/home/.cache" "$work/app/Lumicade10" &
pid=$!
start=$(now)
thumbs=$(window_named "サムネイル画像ウィンドウ - .*ページ＝1／" 3000)
echo "first page shown $(since "$start") s after the start (folder search included)"
read -r tx ty _ _ < <(geometry "$thumbs")

# Waits until the title matches; prints the seconds since $2.
title_after() {
    while ! xdotool getwindowname "$thumbs" | grep -q "$1"; do :; done
    since "$2"
}

for round in $(seq "$rounds"); do
    for key in f h z; do # by name, by date, by size
        click_at $((tx + 218)) $((ty + 20 + 15)) # the next-page button
        title_after "ページ＝2／" "$(now)" >/dev/null
        xdotool mousemove $((tx + 300)) $((ty + 200))
        t0=$(now)
        xdotool key alt+v s "$key"
        echo "round $round sort $key: $(title_after "ページ＝1／" "$t0") s"
    done
done
