#!/usr/bin/env bash
# A photo opened from the command line, and a warm start to a drawn page of thumbnails, beside
# feh, for one or more builds side by side in one run (not run by CI; needs an X display, for
# example under xvfb-run -a -s '-screen 0 1280x1024x24'):
#   bench/image_window.sh PHOTOS BUILD...
# PHOTOS is the folder bench/make_photos.sh filled (its jpeg/ photos are used); each BUILD a
# release build folder. feh comes from Debian's feh package (for measuring only).
# Printed per build, medians of ROUNDS (5) interleaved rounds:
#   open:  seconds from the start with the first photo as argument until its image window shows
#          the picture (feh: its window), the ratio to feh, the peak memory by then and 1.5 s
#          later, and what the picture costs: those peaks above the peak of a start with the
#          folder, in 24-bit copies of the photo
#   warm:  seconds from a start with the folder (thumbnails cached by an earlier run) until the
#          thumbnail window stops changing (feh -t --cache-thumbnails likewise), and the ratio
# CORES (for example 0,1) runs everything on those cores.
set -euo pipefail
photos=${1:?usage: image_window.sh PHOTOS BUILD...}
shift
rounds=${ROUNDS:-5}
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CACHE_HOME=$work/home/.cache
mkdir -p "$HOME" "$work/photos"
pin=()
[ -n "${CORES:-}" ] && pin=(taskset -c "$CORES")

# The photos, the first with a magenta middle that tells when it is drawn.
cp "$photos"/jpeg/*.jpg "$work/photos/"
first=$(ls "$work/photos"/*.jpg | head -1)
read -r width height < <(identify -format '%w %h\n' "$first")
convert "$first" -fill '#ff00ff' \
    -draw "rectangle $((width / 3)),$((height / 3)) $((2 * width / 3)),$((2 * height / 3))" \
    -quality 90 "$first"
name=$(basename "$first")

drawn() { python3 "$here/drawn.py" "$@"; }
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

# A program folder of each build's own (its folder list lives beside the program).
builds=()
for b in "$@"; do
    n=${#builds[@]}
    cp -r "$b/bin" "$work/build$n"
    rm -f "$work/build$n/FOLFIL.dat"
    builds+=("$work/build$n/Lumicade10")
done

# The caches filled once: thumbnails for both programs.
for p in "${builds[@]}"; do STILL=2 drawn still 'サムネイル画像ウィンドウ' "$p" "$work/photos" >/dev/null; done
STILL=2 drawn still feh feh -t --cache-thumbnails "$work/photos" >/dev/null

for ((r = 0; r < rounds; r++)); do
    drawn centre "$name" "${pin[@]}" feh "$first" >>"$work/feh-open"
    drawn still feh "${pin[@]}" feh -t --cache-thumbnails "$work/photos" >>"$work/feh-warm"
    for i in "${!builds[@]}"; do
        drawn centre "$name" "${pin[@]}" "${builds[$i]}" "$first" >>"$work/open$i"
        drawn still 'サムネイル画像ウィンドウ' "${pin[@]}" "${builds[$i]}" "$work/photos" \
            >>"$work/warm$i"
    done
done

feh_open=$(cut -d' ' -f1 "$work/feh-open" | median)
feh_warm=$(cut -d' ' -f1 "$work/feh-warm" | median)
echo "feh: open $feh_open s ($(cut -d' ' -f2 "$work/feh-open" | median) MB), warm -t $feh_warm s"
copy=$(awk -v w="$width" -v h="$height" 'BEGIN { print w * h * 3 / 1048576 }')
for i in "${!builds[@]}"; do
    open=$(cut -d' ' -f1 "$work/open$i" | median)
    warm=$(cut -d' ' -f1 "$work/warm$i" | median)
    peak=$(cut -d' ' -f2 "$work/open$i" | median)
    later=$(cut -d' ' -f3 "$work/open$i" | median)
    folder=$(cut -d' ' -f3 "$work/warm$i" | median)
    copies() { awk -v a="$1" -v b="$folder" -v c="$copy" 'BEGIN { printf "%.1f", (a - b) / c }'; }
    echo "$1: open $open s = $(ratio "$open" "$feh_open") x feh, $peak MB by then and $later MB" \
        "1.5 s later ($(copies "$peak") and $(copies "$later") copies above the folder's" \
        "$folder MB); warm $warm s = $(ratio "$warm" "$feh_warm") x feh -t"
    shift
done
