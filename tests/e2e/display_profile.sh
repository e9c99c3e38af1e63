#!/usr/bin/env bash
# End to end: with an Adobe RGB profile on the root window (as a desktop's colour manager sets
# it), the image window shows its sRGB picture converted into that profile; once the profile is
# gone, the next picture shows as it is.
set -euo pipefail
program_dir=$1
set_profile=$2
source "$(dirname "$0")/lib.sh"

profile=/usr/share/color/icc/compatibleWithAdobeRGB1998.icc
srgb=/usr/share/color/icc/colord/sRGB.icc
[ -r "$profile" ] && [ -r "$srgb" ] || { echo "no colour profiles: skipped"; exit 77; }
mkdir -p "$work/home/pictures" "$work/app"
program_copy "$program_dir" "$work/app"
convert -size 300x200 xc:'rgb(200,60,40)' "BMP3:$work/home/pictures/a.bmp"
convert -size 300x200 xc:'rgb(40,160,90)' "BMP3:$work/home/pictures/b.bmp"

# "r g b" of a colour, and of what a colour-managed program shows of it on an Adobe RGB display.
rgb_of() { sed -n 's/.*(\([0-9]*\),\([0-9]*\),\([0-9]*\).*/\1 \2 \3/p' | head -1; }
on_display=$(convert -size 1x1 xc:'rgb(200,60,40)' -profile "$srgb" -profile "$profile" \
    -depth 8 txt:- | rgb_of)
# The colour in the middle of the image window.
shown() {
    local x y w h
    read -r x y w h < <(geometry "$image")
    import -window root -crop 1x1+$((x + w / 2))+$((y + h / 2)) -depth 8 txt:- | rgb_of
}
near() { # "r g b" "r g b": within 3 % in every channel
    local a=($1) b=($2) i
    for i in 0 1 2; do
        [ $(( ${a[i]} - ${b[i]} )) -le 7 ] && [ $(( ${b[i]} - ${a[i]} )) -le 7 ] || return 1
    done
}
shows() { near "$(shown)" "$1"; }

"$set_profile" "$profile"
launch HOME="$work/home" XDG_DATA_HOME="$work/home/data" "$work/app/Lumicade10" \
    "$work/home/pictures/a.bmp"
image=$(window_named "^個別画像ウィンドウ - $work/home/pictures/a.bmp$")
near "$on_display" "200 60 40" && e2e_fail "the profile would change nothing: $on_display"
wait_for "the picture in the display's profile ($on_display)" shows "$on_display"

"$set_profile"
read -r ix iy _ _ < <(geometry "$image")
xdotool mousemove $((ix + 60)) $((iy + 150))
focus_window "$image"
xdotool key Right
wait_for "the next picture" window_shown "^個別画像ウィンドウ - $work/home/pictures/b.bmp$"
wait_for "the next picture as it is, without the profile" shows "40 160 90"
echo "display profile end to end: passed (shown as $on_display under the profile)"
