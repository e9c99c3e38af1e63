# Helpers of the end-to-end scripts: a scratch folder and programs that are cleaned up whatever
# happens, waits for states with one limit for the whole script, a report of what was on the
# screen when a script fails, windows found by name, clicks a polling program sees, window
# geometry, a program folder of its own, small bitmaps.
#
# A script sources this after `set -euo pipefail`. It gets $work, a scratch folder that is removed
# at the end, with TMPDIR and XDG_RUNTIME_DIR inside it, so that the programs' work folders go
# there too. Programs are started with `launch` (their pid in $pid); at the end those still
# running are stopped. When a script fails, the report names the windows on the screen, keeps a
# screenshot, shows what the programs wrote to their standard error and the stacks of every thread
# of those still running.

# One limit for the whole script, inside ctest's: every wait gives up at the same moment.
e2e_end=$((SECONDS + ${E2E_LIMIT:-240}))
e2e_pids=()
e2e_names=()
[ -z "${E2E_ARTIFACTS:-}" ] || rm -rf "$E2E_ARTIFACTS" # what an earlier run kept

work=$(mktemp -d "${E2E_SCRATCH:-${TMPDIR:-/tmp}}/e2e.XXXXXX")
mkdir -p "$work/tmp" "$work/run"
chmod 700 "$work/run"
export TMPDIR=$work/tmp XDG_RUNTIME_DIR=$work/run

# Starts a program in the background: launch [NAME=VALUE...] COMMAND ARGS... Its pid is in $pid;
# its standard error is kept for the report.
launch() {
    local n=${#e2e_pids[@]}
    env "$@" 2>"$work/stderr-$n.txt" &
    pid=$!
    e2e_pids+=("$pid")
    e2e_names+=("$*")
}

# Fails the script: the message, then the report.
e2e_fail() {
    echo "FAILED: $*" >&2
    e2e_report
    exit 1
}

# What the screen and the programs showed: for the next person to find the cause without a rerun.
e2e_report() {
    # Once, even when the failure was met inside a command substitution.
    [ ! -e "$work/reported" ] || return 0
    : >"$work/reported"
    local shots=${E2E_ARTIFACTS:-$work/artifacts} i p
    mkdir -p "$shots"
    {
        echo "--- after $SECONDS s, the windows on the screen:"
        for i in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
            echo "  $i '$(xdotool getwindowname "$i" 2>/dev/null)' $(geometry "$i" 2>/dev/null)"
        done
        if import -window root "$shots/screen.png" 2>/dev/null; then
            echo "--- the screen: $shots/screen.png"
        fi
        for i in "${!e2e_pids[@]}"; do
            p=${e2e_pids[$i]}
            if kill -0 "$p" 2>/dev/null; then
                echo "--- running: $p ${e2e_names[$i]}"
                timeout 60 gdb -batch -p "$p" -ex 'thread apply all bt' 2>&1 |
                    grep -v -e '^\[New LWP' -e '^\[Thread debugging' -e '^Using host libthread' |
                    head -n 400 || true
            else
                echo "--- ended: $p ${e2e_names[$i]}"
            fi
            if [ -s "$work/stderr-$i.txt" ]; then
                echo "    its standard error:"
                tail -n 60 "$work/stderr-$i.txt" | sed 's/^/    /'
            fi
        done
        echo "---"
    } >&2
}

e2e_exit() {
    local rc=$? p
    trap - EXIT
    [ "$rc" = 0 ] || e2e_report
    for p in "${e2e_pids[@]}"; do stop_program "$p"; done
    rm -rf "$work"
    exit "$rc"
}
trap e2e_exit EXIT

# Waits until COMMAND succeeds; at the script's limit the script fails, naming WHAT it awaited.
wait_for() { # what command args...
    local what=$1
    shift
    until "$@"; do
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "gave up waiting for $what"
        sleep 0.1
    done
}

# True once COMMAND succeeds within $1 tenths of a second (and the script's limit).
soon() { # tenths command args...
    local n=$1
    shift
    until "$@"; do
        n=$((n - 1))
        [ "$n" -gt 0 ] && [ "$SECONDS" -lt "$e2e_end" ] || return 1
        sleep 0.1
    done
}

# The id of the first shown window whose name matches. Without a second argument it waits up to
# the script's limit and fails the script with the report; with one it looks for up to $2 tenths
# of a second and returns 1 quietly.
window_named() {
    local id tries=${2:-}
    while :; do
        if id=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) && [ -n "$id" ]; then
            echo "$id"
            return 0
        fi
        if [ -n "$tries" ]; then
            tries=$((tries - 1))
            [ "$tries" -gt 0 ] || return 1
        fi
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "no window named '$1' appeared"
        sleep 0.1
    done
}

# Runs COMMAND until a window named NAME shows, and prints its id: a press or key that a busy
# program missed is given again, up to the script's limit.
until_window() { # name command args...
    local name=$1 id
    shift
    while :; do
        "$@"
        if id=$(window_named "$name" 100); then
            echo "$id"
            return 0
        fi
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "'$*' never brought up a window named '$name'"
    done
}

# True while a shown window's name matches; true once none does.
wm_running() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; }
# Starts openbox and waits until it runs, so that the windows made after it are its own.
start_window_manager() {
    launch openbox
    wait_for "the window manager" wm_running
}
window_shown() { xdotool search --onlyvisible --name "$1" >/dev/null 2>&1; }
window_hidden() { ! window_shown "$1"; }

# Waits until no shown window's name matches.
window_gone() { # name [what]
    wait_for "${2:-the window '$1' to close}" window_hidden "$1"
}

# Gives window $1 the keyboard focus and waits until it has it (a window that is not yet shown
# cannot take it).
has_focus() {
    xdotool windowfocus "$1" 2>/dev/null && [ "$(xdotool getwindowfocus 2>/dev/null)" = "$1" ]
}
focus_window() { wait_for "the keyboard focus on window $1" has_focus "$1"; }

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
# named $2 opens; prints its id. A click the program missed while busy is given again, up to the
# script's limit.
open_by_click() {
    local x y w h dx dy id
    while :; do
        read -r x y w h < <(geometry "$1")
        for dx in $3; do
            for dy in -10 5 20; do
                click_at $((x + w / 2 + dx)) $((y + h / 2 + dy))
                if id=$(window_named "$2" 20); then
                    echo "$id"
                    return 0
                fi
            done
        done
        [ "$SECONDS" -lt "$e2e_end" ] || e2e_fail "no click opened a window named '$2'"
    done
}

# True once process $1 has ended; await_end waits up to $2 tenths of a second for it.
ended() { ! kill -0 "$1" 2>/dev/null; }
await_end() {
    for _ in $(seq "$2"); do
        kill -0 "$1" 2>/dev/null || return 0
        sleep 0.1
    done
    ! kill -0 "$1" 2>/dev/null
}

# Waits for process $1 to end and fails unless it ended with status $2 (0); $3 names what ended it.
expect_end() { # pid status what
    wait_for "the program to end after ${3:-its end}" ended "$1"
    local status=0
    wait "$1" || status=$?
    [ "$status" = "${2:-0}" ] || e2e_fail "${3:-the end}: the program ended with status $status"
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
# fails unless it ends with success.
end_through_menu() {
    focus_window "$1"
    xdotool key alt+f
    sleep 0.3
    xdotool key x
    expect_end "$2" 0 "the end item of the menu"
}
