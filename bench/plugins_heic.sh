#!/usr/bin/env bash
# Thumbnail pages of HEIC photos beside the same photos as JPEG (not run by CI):
#   bench/plugins_heic.sh BUILD [WORK]
# BUILD is a release build made with -DLUMICADE_BENCH=ON. Makes four photo-like pictures of
# 12 megapixels (4000 x 3000), writes each as a JPEG (quality 90) and as a HEIC with a
# 320-pixel thumbnail (as phones write them), links them under 24 names into one folder per
# format and draws page 1 of each with thumbs_pages: every file decoded in turn, then the
# decode-ahead on a cold and on a warm thumbnail cache.
set -euo pipefail
build=${1:?usage: plugins_heic.sh BUILD [WORK]}
work=${2:-$(mktemp -d)}
mkdir -p "$work/src" "$work/jpeg" "$work/heic"
for i in 0 1 2 3; do
    src="$work/src/p$i.png"
    [ -f "$src" ] || convert -seed $((i + 1)) -size 4000x3000 plasma:fractal -blur 0x2 \
        -depth 8 "PNG24:$src"
    [ -f "$work/src/p$i.jpg" ] || convert "$src" -quality 90 "$work/src/p$i.jpg"
    [ -f "$work/src/p$i.heic" ] || heif-enc -q 50 -t 320 -o "$work/src/p$i.heic" "$src" >/dev/null
done
for n in $(seq -w 1 24); do
    i=$((10#$n % 4))
    ln -f "$work/src/p$i.jpg" "$work/jpeg/photo$n.jpg"
    ln -f "$work/src/p$i.heic" "$work/heic/photo$n.heic"
done
for kind in jpeg heic; do
    echo "== $kind"
    "$build/bin/thumbs_pages" "$work/$kind" "$work/cache-$kind"
done
