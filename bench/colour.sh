#!/bin/sh
# The cost of colour profiles (not run by CI): bench/colour.sh DIR BUILD
#   DIR    a work folder (never inside the repository)
#   BUILD  a release build with -DLUMICADE_BENCH=ON (BUILD/bench/imaging_bench, BUILD/bin/thumbs_pages)
# A 4000 x 3000 photograph (mate-backgrounds' Elephants, cropped) converted by ImageMagick into
# Adobe RGB with its profile embedded, and the same file with the profile's segments cut out (the
# same coded picture, shown as if sRGB): the image window on each (imaging_bench window), then a
# cold page of 24 such photos (noise varied so that no two are alike) of each kind.
set -eu
dir=${1:?usage: colour.sh DIR BUILD}
build=${2:?usage: colour.sh DIR BUILD}
icc=/usr/share/color/icc/colord
mkdir -p "$dir/tagged" "$dir/plain" "$dir/cache"
src=/usr/share/backgrounds/mate/abstract/Elephants_5640x3172.jpg

# The JPEG without its APP2 (ICC_PROFILE) segments: strip_icc IN OUT.
strip_icc() {
    python3 - "$1" "$2" <<'PY'
import sys
d = open(sys.argv[1], 'rb').read()
out, i = bytearray(d[:2]), 2
while i < len(d) and d[i] == 0xFF and d[i + 1] not in (0xDA, 0xD9):
    n = int.from_bytes(d[i + 2:i + 4], 'big')
    if not (d[i + 1] == 0xE2 and d[i + 4:i + 16] == b'ICC_PROFILE\0'):
        out += d[i:i + 2 + n]
    i += 2 + n
out += d[i:]
open(sys.argv[2], 'wb').write(out)
PY
}

convert "$src" -gravity center -crop 4000x3000+0+0 +repage -profile "$icc/sRGB.icc" \
    -profile "$icc/AdobeRGB1998.icc" -quality 90 "$dir/photo-tagged.jpg"
strip_icc "$dir/photo-tagged.jpg" "$dir/photo-plain.jpg"
for n in $(seq 1 24); do
    convert "$dir/photo-tagged.jpg" -attenuate 0.3 +noise Gaussian -quality 90 "$dir/tagged/p$n.jpg"
    strip_icc "$dir/tagged/p$n.jpg" "$dir/plain/p$n.jpg"
done

for kind in plain tagged; do
    echo "== image window, $kind"
    QT_QPA_PLATFORM=offscreen "$build/bench/imaging_bench" window "$dir/photo-$kind.jpg"
done
for kind in plain tagged; do
    echo "== thumbnail page, $kind"
    QT_QPA_PLATFORM=offscreen "$build/bin/thumbs_pages" "$dir/$kind" "$dir/cache"
done
