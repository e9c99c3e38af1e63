#!/usr/bin/env bash
# End-to-end test of the toolkit: the demo on an X server of its own (tests/e2e/with_x.sh), where
# ファイル > 目印を書く is chosen with real pointer clicks (xdotool); the menu item's event procedure
# writes the marker file, and the item's accelerator typed on the keyboard does the same.
set -euo pipefail
demo=${1:?usage: e2e_menu.sh LUMICADE_UIDEMO}
source "$(dirname "$0")/../e2e/lib.sh"
unset WAYLAND_DISPLAY QT_QPA_PLATFORM

launch "$demo" "$work/marker"
wid=$(window_named 'ツールキットの見本')
marked() { [ "$(cat "$work/marker" 2>/dev/null)" = MARKER_ON ]; }

# The menu bar is the top row of the window: open the first heading, then click its first item.
# Clicks the demo missed while it was still busy are given again.
choose_item() {
    xdotool mousemove --window "$wid" 20 10 click 1
    sleep 0.5
    xdotool mousemove --window "$wid" 40 32 click 1
}
until choose_item && soon 50 marked; do
    [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "the menu item's event procedure did not run"
    xdotool key Escape # a menu left open
done

rm -f "$work/marker"
focus_window "$wid"
xdotool key ctrl+m
wait_for "the accelerator Ctrl+M to reach the menu item" marked
echo "e2e_menu: ok"
