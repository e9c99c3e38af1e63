#!/bin/sh
# End-to-end test of the toolkit: start the demo on its own Xvfb display, choose
# ファイル > 目印を書く with real pointer clicks (xdotool), and check that the menu item's event
# procedure wrote the marker file. Set E2E_SCREENSHOT=file.png to keep a picture of the screen.
set -eu

demo=${1:?usage: e2e_menu.sh LUMICADE_UIDEMO}
work=$(mktemp -d)
xvfb_pid=
demo_pid=
cleanup() {
    [ -n "$demo_pid" ] && kill "$demo_pid" 2>/dev/null || true
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM

fail() {
    echo "e2e_menu: $*" >&2
    exit 1
}

# Xvfb picks a free display number and writes it to the descriptor we give it.
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || fail "Xvfb did not start: $(cat "$work/xvfb.log")"
DISPLAY=":$(cat "$work/display")"
export DISPLAY
unset WAYLAND_DISPLAY QT_QPA_PLATFORM || true

"$demo" "$work/marker" >"$work/demo.log" 2>&1 &
demo_pid=$!

wid=
for _ in $(seq 100); do
    wid=$(xdotool search --onlyvisible --name 'ツールキットの見本' 2>/dev/null | head -n 1) || true
    [ -n "$wid" ] && break
    kill -0 "$demo_pid" 2>/dev/null || fail "the demo ended early: $(cat "$work/demo.log")"
    sleep 0.1
done
[ -n "$wid" ] || fail "the demo window did not appear"
sleep 0.5 # let it paint

# The menu bar is the top row of the window: open the first heading, then click its first item.
xdotool mousemove --window "$wid" 20 10 click 1
sleep 0.5
xdotool mousemove --window "$wid" 40 32 click 1

for _ in $(seq 50); do
    [ -f "$work/marker" ] && break
    sleep 0.1
done
if [ -n "${E2E_SCREENSHOT:-}" ]; then
    sleep 0.3
    import -window root "$E2E_SCREENSHOT" || true
fi
[ -f "$work/marker" ] || fail "the menu item's event procedure did not run: $(cat "$work/demo.log")"
[ "$(cat "$work/marker")" = "MARKER_ON" ] || fail "unexpected marker: $(cat "$work/marker")"

# The item's accelerator, typed on the keyboard, raises the same event procedure.
rm -f "$work/marker"
xdotool windowfocus --sync "$wid" 2>/dev/null || true
xdotool key ctrl+m
for _ in $(seq 50); do
    [ -f "$work/marker" ] && break
    sleep 0.1
done
[ -f "$work/marker" ] || fail "the accelerator Ctrl+M did not reach the menu item"

kill "$demo_pid" 2>/dev/null || true
wait "$demo_pid" 2>/dev/null || true
demo_pid=
echo "e2e_menu: ok"
