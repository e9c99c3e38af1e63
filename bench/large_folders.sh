#!/usr/bin/env bash
# Whole-process figures of lumicade-tool on the folders of bench/make_folders.sh, for one or more
# builds side by side in one run: page 1 and the last page (hyperfine, warm thumbnail cache),
# the peak memory of each (/usr/bin/time), and the cold first page of large photos.
#   bench/large_folders.sh DIR TOOL...
# FOLDERS and PHOTOS (lists of folder names, either may be empty) choose the folders; by default
# all of them.
set -euo pipefail
dir=$1
shift
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=offscreen

last_page() { echo $((($(ls "$1" | wc -l) + 23) / 24)); } # 24 thumbnails a page
peak() { # peak resident memory in MB of one run of the command
    /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{printf "%.0f", $1 / 1024}'
}

for folder in ${FOLDERS-f24 f1000 f10000 f100000 longnames sametime}; do
    for page in 1 "$(last_page "$dir/$folder")"; do
        commands=()
        for tool in "$@"; do
            commands+=("$tool page $dir/$folder $home/out.bmp $page")
        done
        hyperfine -N --warmup 1 --runs 5 --export-markdown "$home/t.md" "${commands[@]}" \
            >/dev/null 2>&1
        echo "== $folder page $page"
        tail -n +3 "$home/t.md" | cut -d'|' -f3,4
        for tool in "$@"; do
            echo "   peak $(peak "$tool" page "$dir/$folder" "$home/out.bmp" "$page") MB"
        done
    done
done

for folder in ${PHOTOS-large largem largep largep420}; do
    [ -d "$dir/$folder" ] || continue
    for tool in "$@"; do
        for round in 1 2 3; do
            rm -rf "$XDG_CACHE_HOME"
            start=$(date +%s.%N)
            mb=$(peak "$tool" page "$dir/$folder" "$home/out.bmp" 1)
            echo "== $folder cold page 1, $tool: $(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.2f", b - a }') s, $mb MB"
        done
        echo "== $folder warm page 1, $tool: $(peak "$tool" page "$dir/$folder" "$home/out.bmp" 1) MB"
    done
done
