#!/bin/sh
# Builds the folders of the photo-page benchmarks under DIR (never inside the repository):
# 24 photos of 12 megapixels (4000 x 3000) made from the photographs of mate-backgrounds
# (each photograph and its mirror image, cropped to 4:3, with a camera's grain), written as
#   jpeg/  JPEG, quality 90          webp/  cwebp, its default quality 75
#   jxl/   cjxl, its default distance 1 (effort 7)
#   avif/  avifenc -s 6 --min 20 --max 30
#   heic/  heif-enc -q 50, no thumbnail       heict/  the same with a 256-pixel thumbnail
# Usage: bench/make_photos.sh DIR     (needs ImageMagick, webp, libjxl-tools, libavif-bin and
# libheif-examples)
set -eu
dir=${1:?usage: make_photos.sh DIR}
mkdir -p "$dir/src" "$dir/jpeg" "$dir/webp" "$dir/jxl" "$dir/avif" "$dir/heic" "$dir/heict"
photos=/usr/share/backgrounds/mate/nature
n=0
for src in "$photos"/*.jpg; do
    for turn in none flop; do
        n=$((n + 1))
        name=$(printf photo%02d "$n")
        png="$dir/src/$name.png"
        flip=
        [ "$turn" = flop ] && flip=-flop
        [ -f "$png" ] || convert "$src" $flip -resize 4000x3000^ -gravity center \
            -extent 4000x3000 -attenuate 0.3 +noise Gaussian -depth 8 "PNG24:$png"
        [ -f "$dir/jpeg/$name.jpg" ] || convert "$png" -quality 90 "$dir/jpeg/$name.jpg"
        [ -f "$dir/webp/$name.webp" ] || cwebp -quiet "$png" -o "$dir/webp/$name.webp"
        [ -f "$dir/jxl/$name.jxl" ] || cjxl --quiet "$png" "$dir/jxl/$name.jxl" 2>/dev/null
        [ -f "$dir/avif/$name.avif" ] ||
            avifenc -s 6 --min 20 --max 30 "$png" "$dir/avif/$name.avif" >/dev/null
        [ -f "$dir/heic/$name.heic" ] || heif-enc -q 50 -o "$dir/heic/$name.heic" "$png" >/dev/null
        [ -f "$dir/heict/$name.heic" ] ||
            heif-enc -q 50 -t 256 -o "$dir/heict/$name.heic" "$png" >/dev/null
    done
done
echo "$n photos in $dir"
