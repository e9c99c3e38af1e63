#!/bin/sh
# Builds the folders of the large-folder benchmarks under DIR (never inside the repository):
#   small/    640 x 480 JPEGs (about 30 kB) made from desktop-base's grub pictures
#   f24/ f1000/ f10000/ f100000/   hard links of the small pictures under distinct names
#   longnames/   10,000 links whose names differ only after the 200th character
#   sametime/    10,000 links of one picture: every time (and size) equal
#   large/       38 wallpapers from 2560 x 1600 up to 6000 x 4000 as JPEGs (baseline)
#   largep/      the same as progressive JPEGs
#   largem/      the same, every fourth one progressive
#   largep420/   the same as progressive JPEGs with colour sampled 2 x 2 (as cameras store it)
# Usage: bench/make_folders.sh DIR
set -eu
dir=${1:?usage: make_folders.sh DIR}
mkdir -p "$dir/small" "$dir/large"
base=/usr/share/desktop-base
n=0
for png in $base/*-theme/grub/grub-4x3.png; do
    n=$((n + 1))
    convert "$png" -resize 640x480! -quality 85 "$dir/small/p$n.jpg"
done

links() { # links FOLDER COUNT PREFIX: COUNT names that cycle through the small pictures
    mkdir -p "$1"
    set -- "$1" "$2" "$3" "$dir"/small/*.jpg
    folder=$1 count=$2 prefix=$3
    shift 3
    i=0
    while [ "$i" -lt "$count" ]; do
        for pic in "$@"; do
            [ "$i" -lt "$count" ] || break
            ln -f "$pic" "$folder/$prefix$(printf %06d "$i").jpg"
            i=$((i + 1))
        done
    done
}
links "$dir/f24" 24 img
links "$dir/f1000" 1000 img
links "$dir/f10000" 10000 img
links "$dir/f100000" 100000 img
links "$dir/longnames" 10000 "$(printf 'n%.0s' $(seq 200))"
mkdir -p "$dir/sametime"
for i in $(seq 0 9999); do
    ln -f "$dir/small/p1.jpg" "$dir/sametime/same$i.jpg"
done

# Large pictures: the wallpapers of gnome-backgrounds and desktop-base's grub pictures, scaled
# to the sizes of today's cameras and screens.
i=0
for src in /usr/share/backgrounds/gnome/*.webp $base/*-theme/grub/grub-16x9.png; do
    for size in 2560x1600 4096x4096 6000x4000; do
        [ "$i" -lt 38 ] || break 2
        case $src in
        */vnc-*) continue ;; # 256 x 256 pictures
        *.png) [ "$size" = 4096x4096 ] && continue ;;
        esac
        i=$((i + 1))
        convert "$src" -resize "$size!" -quality 90 "$dir/large/wall$(printf %02d "$i").jpg"
    done
done

mkdir -p "$dir/largep" "$dir/largem" "$dir/largep420"
for jpg in "$dir"/large/*.jpg; do
    name=$(basename "$jpg")
    convert "$jpg" -interlace JPEG -quality 90 "$dir/largep/$name"
    convert "$jpg" -sampling-factor 2x2 -interlace JPEG -quality 85 "$dir/largep420/$name"
    n=$(echo "$name" | tr -dc 0-9)
    if [ $((${n#0} % 4)) -eq 0 ]; then
        cp "$dir/largep/$name" "$dir/largem/$name"
    else
        cp "$jpg" "$dir/largem/$name"
    fi
done
