# Helpers of the end-to-end scripts: windows found by name, clicks a polling program sees,
# window geometry, a program folder of its own, small bitmaps.

# The id of the first window whose name matches; waits up to $2 tenths of a second (300).
window_named() {
    for _ in $(seq "${2:-300}"); do
        if id=$(xdotool search --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        sleep 0.1
    done
    echo "no window named '$1' appeared" >&2
    return 1
}

# A press held long enough for a polling program to see it.
click_at() {
    xdotool mousemove "$1" "$2"
    sleep 0.3
    xdotool mousedown 1
    sleep 0.2
    xdotool mouseup 1
    sleep 0.5
}

# "left top width height" of a window on the screen.
geometry() {
    xdotool getwindowgeometry "$1" |
        sed -n 's/.*Position: \([0-9]*\),\([0-9]*\).*/\1 \2/p; s/.*Geometry: \([0-9]*\)x\([0-9]*\).*/\1 \2/p' |
        tr '\n' ' '
    echo
}

# A copy of the program folder without the build's folder list, so that the program starts as on
# a fresh install: program_copy PROGRAM_DIR DEST.
program_copy() {
    mkdir -p "$2"
    cp -r "$1"/. "$2/"
    rm -f "$2/FOLFIL.dat"
}

# A 2 x 2 24-bit bitmap; $1 and $2 (two hex digits each) tint its blue and red.
tiny_bmp() {
    printf 'BM\x46\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x02\0\0\0\x02\0\0\0\x01\0\x18\0'
    printf '\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0\0'
    for _ in 1 2; do printf "\\x${1:-20}\\x40\\x${2:-60}\\x${1:-20}\\x40\\x${2:-60}\\0\\0"; done
}

# Clicks around the middle of window $1, shifted across by each of $3 (pixels), until a window
# named $2 opens; prints its id.
open_by_click() {
    local x y w h dx dy id
    read -r x y w h < <(geometry "$1")
    for dx in $3; do
        for dy in -10 5 20; do
            click_at $((x + w / 2 + dx)) $((y + h / 2 + dy))
            if id=$(window_named "$2" 10); then
                echo "$id"
                return 0
            fi
        done
    done
    echo "no click opened a window named '$2'" >&2
    return 1
}

# True once process $1 has ended, waiting up to $2 tenths of a second.
await_end() {
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

# Ends a program still running at the end of a script: SIGTERM, then its orderly end (it saves
# the selection and removes its files) is waited for before the script removes its folders.
# A program that does not end within 10 seconds is killed.
stop_program() {
    kill "$1" 2>/dev/null || return 0
    await_end "$1" 100 || kill -KILL "$1" 2>/dev/null || true
    wait "$1" 2>/dev/null || true
}

# Ends the program (pid $2) through the end item of the file menu of window $1 (Alt+F, X) and
# fails unless it ends within 20 seconds with success.
end_through_menu() {
    xdotool windowfocus --sync "$1"
    sleep 0.3
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    await_end "$2" 200 || { echo "the program did not end through its menu" >&2; return 1; }
    wait "$2" || { echo "the program ended with a failure" >&2; return 1; }
}
