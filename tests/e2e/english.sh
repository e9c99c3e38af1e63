#!/usr/bin/env bash
# End to end: where the locale asks for English, the folder, thumbnail and image windows and a
# message are titled in English, with no Japanese left in any title; in the C locale every title
# is the program's own Japanese one, exactly.
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home/pics" "$work/app"
program_copy "$program_dir" "$work/app"
for i in 10 11 12; do tiny_bmp "$i" 80 >"$work/home/pics/p$i.bmp"; done
pics=$work/home/pics

japanese() { LC_ALL=C.UTF-8 grep -qP '[\x{3000}-\x{30FF}\x{3400}-\x{9FFF}\x{FF00}-\x{FFEF}]'; }
no_japanese_titles() {
    local i name
    for i in $(xdotool search --onlyvisible --name '' 2>/dev/null); do
        name=$(xdotool getwindowname "$i" 2>/dev/null) || continue
        ! japanese <<<"$name" || e2e_fail "a window is titled in Japanese: '$name'"
    done
}
title_is() { # id title
    local name
    name=$(xdotool getwindowname "$1")
    [ "$name" = "$2" ] || e2e_fail "window $1 is titled '$name', not '$2'"
}

# The three windows in English: the first start finds the folder and shows it, a click on a
# thumbnail opens its picture.
launch LC_ALL= LC_MESSAGES= LANG=en_US.UTF-8 HOME="$work/home" "$work/app/Lumicade10"
folder=$(window_named "^Folder Window - Folders: 1\$")
thumbs=$(window_named "^Thumbnail Window - $pics ")
title_is "$thumbs" "Thumbnail Window - $pics   Images: 3   Page: 1/1   On this page: 3"
image=$(open_by_click "$thumbs" "^Image Window - $pics/p1[0-2].bmp\$" "-60 0 60")
no_japanese_titles
end_through_menu "$folder" "$pid"

# A message, its title and its buttons in English.
launch LC_ALL= LANGUAGE=en LANG=ja_JP.UTF-8 HOME="$work/home" "$work/app/Lumicade10" "$pics/gone.bmp"
box=$(window_named "^File Not Found\$")
no_japanese_titles
focus_window "$box"
xdotool key Return
window_gone "^File Not Found\$"
stop_program "$pid"

# The C locale: today's titles, exactly.
launch LC_ALL= LANG=C.UTF-8 LANGUAGE=en HOME="$work/home" "$work/app/Lumicade10" "$pics/p11.bmp"
image=$(window_named "^個別画像ウィンドウ - ")
title_is "$image" "個別画像ウィンドウ - $pics/p11.bmp"
thumbs=$(window_named "^サムネイル画像ウィンドウ - ")
title_is "$thumbs" "サムネイル画像ウィンドウ - $pics   画像数＝3   ページ＝1／1   ページ内画像数＝3"
stop_program "$pid"
echo "the windows in English end to end: passed"
