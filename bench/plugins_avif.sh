#!/usr/bin/env bash
# AVIF photos decoded by libheif and by libavif, the choice behind the HEIF plug-in's AVIF path
# (not run by CI):   bench/plugins_avif.sh [WORK]
# Makes 12-megapixel (4000 x 3000) AVIFs with avifenc from the photos of Debian's
# mate-backgrounds (its nature folder), links them under 24 names and decodes the 24 to 8-bit
# RGB through each library, one thread each, in 5 interleaved rounds; avifdec to y4m (no RGB
# conversion), one at a time, runs beside them for scale.
set -euo pipefail
work=${1:-$(mktemp -d)}
mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$(dirname "$0")"
photos=/usr/share/backgrounds/mate/nature
[ -d "$photos" ] || { echo "needs the package mate-backgrounds" >&2; exit 2; }
mkdir -p "$work/src" "$work/page"
i=0
for jpg in "$photos"/*.jpg; do
    out="$work/src/p$i.avif"
    if [ ! -f "$out" ]; then
        convert "$jpg" -resize 4000x3000^ -gravity center -extent 4000x3000 "$work/src/p$i.png"
        avifenc -s 6 -j "$(nproc)" --min 20 --max 30 "$work/src/p$i.png" "$out" >/dev/null
        rm "$work/src/p$i.png"
    fi
    i=$((i + 1))
done
for n in $(seq -w 1 24); do
    ln -f "$work/src/p$((10#$n % i)).avif" "$work/page/photo$n.avif"
done
g++ -O2 -std=c++20 avif_decoders.cpp -o "$work/avif_decoders" \
    $(pkg-config --cflags --libs libheif libavif)
"$work/avif_decoders" "$work"/page/*.avif
start=$(date +%s.%N)
for f in "$work"/page/*.avif; do avifdec -j 1 "$f" "$work/out.y4m" >/dev/null; done
echo "avifdec -j 1 to y4m, one at a time: $(awk "BEGIN { print $(date +%s.%N) - $start }") s"
