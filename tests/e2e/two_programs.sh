#!/usr/bin/env bash
# End to end: two programs started from one program folder draw pages of different folders at the
# same time. Each has its own work files, so each window shows its own folder's thumbnails: all
# red in one, all green in the other.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/red" "$work/home/green" "$work/app" "$work/run"
program_copy "$program_dir" "$work/app"
# Pictures large enough that drawing a page takes a while, many to a page.
convert -size 400x300 xc:'#FF0000' BMP3:"$work/red.bmp"
convert -size 400x300 xc:'#00FF00' BMP3:"$work/green.bmp"
for i in $(seq 10 33); do
    cp "$work/red.bmp" "$work/home/red/r$i.bmp"
    cp "$work/green.bmp" "$work/home/green/g$i.bmp"
done

for colour in red green; do
    launch HOME="$work/home" "$work/app/Lumicade10" "$work/home/$colour"
done

# The share of the page's pixels in a colour (within a small tolerance).
share_of() { # window colour
    import -window "$1" "$work/shot.png"
    # Below the menu and the toolbar, whose button pictures hold both colours.
    convert "$work/shot.png" -crop +0+50 +repage -fuzz 8% -fill black +opaque "$2" -fill white -opaque "$2" \
        -colorspace gray -format '%[fx:mean]' info:
}

# The window, raised above the other, shows a page of its own colour and none of the other's.
shows_own_page() { # window own other
    xdotool windowraise "$1"
    mine=$(share_of "$1" "$2")
    theirs=$(share_of "$1" "$3")
    awk -v m="$mine" -v t="$theirs" 'BEGIN { exit !(m > 0.05 && t == 0) }'
}

for colour in red green; do
    other=$([ $colour = red ] && echo '#00FF00' || echo '#FF0000')
    own=$([ $colour = red ] && echo '#FF0000' || echo '#00FF00')
    win=$(window_named "サムネイル画像ウィンドウ - $work/home/$colour .*画像数＝24")
    mine= theirs=
    soon 300 shows_own_page "$win" "$own" "$other" ||
        e2e_fail "the $colour window shows $mine of its own colour and $theirs of the other's"
done
echo "two programs at once end to end: passed"
