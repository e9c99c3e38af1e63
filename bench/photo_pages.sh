#!/usr/bin/env bash
# Cold thumbnail pages of the 24 photos of bench/make_photos.sh in each format, beside the
# format's own decoder run on all 24 files at once (one thread each, decoding to raw pixels), for
# one or more builds side by side in one run (not run by CI):
#   bench/photo_pages.sh PHOTOS TOOL...
# PHOTOS is the folder make_photos.sh filled; each TOOL a lumicade-tool of a release build.
# ROUNDS rounds (5) alternate the tools and the peer, each page on an emptied thumbnail cache;
# printed per format: the median time of the whole lumicade-tool process and its peak memory
# (the largest of the rounds), the peer's median (and its largest single process), the ratio,
# and how far each later tool's thumbnails differ from the first tool's. CORES (for example 0,1)
# runs everything on those cores; FORMATS ("webp avif heic jxl heict jpeg") chooses the folders.
# The peers: dwebp, avifdec -j 1, heif-convert and djxl --num_threads=1 to raw pixels (avifdec and
# heif-convert write y4m into /dev/null), djpeg -scale 1/8; for HEICs with thumbnails (heict) a
# loop of heif-thumbnailer, one file at a time.
set -euo pipefail
photos=${1:?usage: photo_pages.sh PHOTOS TOOL...}
shift
rounds=${ROUNDS:-5}
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME=$home XDG_CACHE_HOME=$home/.cache QT_QPA_PLATFORM=offscreen
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")

# Seconds and peak resident MB of one run of the command: "SECONDS MB".
timed() {
    local start end mb
    start=$(date +%s.%N)
    mb=$(/usr/bin/time -f %M "${pin[@]}" "$@" 2>&1 >/dev/null | tail -1)
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" -v m="$mb" 'BEGIN { printf "%.3f %.0f\n", b - a, m / 1024 }'
}

peer() { # peer FORMAT: every file of the folder decoded at once by the format's own decoder
    local f n=0
    for f in "$photos/$1"/*; do
        n=$((n + 1))
        # The decoders choose their output by its name: raw frames written into /dev/null.
        ln -sf /dev/null "$home/null$n.y4m"
        case $1 in
        webp) dwebp -quiet -ppm "$f" -o /dev/null & ;;
        avif) avifdec -j 1 "$f" "$home/null$n.y4m" >/dev/null & ;;
        heic) heif-convert "$f" "$home/null$n.y4m" >/dev/null & ;;
        jxl) djxl "$f" --num_threads=1 --quiet >/dev/null & ;;
        heict) heif-thumbnailer -s 256 "$f" "$home/thumb.png" ;;
        jpeg) djpeg -scale 1/8 -ppm "$f" >/dev/null & ;;
        esac
    done
    wait
}
export -f peer
export photos home

# The largest mean and the largest single difference, in levels of 255, between the thumbnails
# two runs left in their caches (the same files' thumbnails, 256 pixels wide).
differences() {
    local f mean=0 peak=0 m p
    for f in "$1"/thumbnails/large/*.png; do
        # compare ends with 1 when the pictures differ at all.
        m=$(compare -metric MAE "$f" "$2/thumbnails/large/${f##*/}" null: 2>&1 | tr -d '()' |
            awk '{ printf "%.2f", $2 * 255 }' || true)
        p=$(compare -metric PAE "$f" "$2/thumbnails/large/${f##*/}" null: 2>&1 | tr -d '()' |
            awk '{ printf "%.0f", $2 * 255 }' || true)
        mean=$(awk -v a="$mean" -v b="$m" 'BEGIN { print (b > a ? b : a) }')
        peak=$(awk -v a="$peak" -v b="$p" 'BEGIN { print (b > a ? b : a) }')
    done
    echo "      thumbnails against the first tool's: mean difference at most $mean levels, largest $peak"
}

median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
largest() { sort -n | tail -1; }

for format in ${FORMATS:-webp avif heic jxl heict jpeg}; do
    : >"$home/peer.txt"
    for t in $(seq "$#"); do : >"$home/tool$t.txt"; done
    for round in $(seq "$rounds"); do
        t=0
        for tool in "$@"; do
            t=$((t + 1))
            rm -rf "$home/cache$t"
            XDG_CACHE_HOME=$home/cache$t timed "$tool" page "$photos/$format" "$home/page.bmp" 1 \
                >>"$home/tool$t.txt"
        done
        timed bash -c "peer $format" >>"$home/peer.txt"
    done
    peer_s=$(cut -d' ' -f1 "$home/peer.txt" | median)
    echo "== $format, page 1 of $(ls "$photos/$format" | wc -l) on ${CORES:-all cores}, $rounds rounds"
    echo "   peer, all files at once: $peer_s s (largest process $(cut -d' ' -f2 "$home/peer.txt" | largest) MB)"
    t=0
    for tool in "$@"; do
        t=$((t + 1))
        s=$(cut -d' ' -f1 "$home/tool$t.txt" | median)
        mb=$(cut -d' ' -f2 "$home/tool$t.txt" | largest)
        ratio=$(awk -v a="$s" -v b="$peer_s" 'BEGIN { printf "%.2f", a / b }')
        echo "   $tool: $s s, $ratio x the peer, peak $mb MB"
        if [ "$t" -gt 1 ]; then differences "$home/cache1" "$home/cache$t"; fi
    done
done
