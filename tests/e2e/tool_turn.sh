#!/usr/bin/env bash
# lumicade-tool turn: a JPEG turned right gives jpegtran's pixels; refusals leave the file as it
# was and end with status 1 and a one-line reason; misuse ends with 2.
set -euo pipefail
program_dir=$1

source "$(dirname "$0")/tool_folder.sh"

pixels() { djpeg -ppm "$1"; }

# 64 x 48, 2 x 2 sampled: whole 16 x 16 blocks.
convert -size 64x48 gradient:red-blue -sampling-factor 2x2 -quality 90 a.jpg
for way in right:90 left:270; do
    cp a.jpg "${way%%:*}.jpg"
    jpegtran -rotate "${way##*:}" a.jpg >"want-${way%%:*}.jpg"
    expect 0 turn "${way%%:*}.jpg" "${way%%:*}"
    cmp <(pixels "${way%%:*}.jpg") <(pixels "want-${way%%:*}.jpg") ||
        fail "turn ${way%%:*} differs from jpegtran -rotate ${way##*:}"
done
cp a.jpg flip.jpg
jpegtran -flip horizontal a.jpg >want-flip.jpg
expect 0 turn flip.jpg flip
cmp <(pixels flip.jpg) <(pixels want-flip.jpg) || fail "flip differs from jpegtran -flip horizontal"
# The file keeps its mode and its comment.
cp a.jpg kept.jpg
chmod 640 kept.jpg
expect 0 comment "$work/kept.jpg" "夕焼け"
expect 0 turn kept.jpg left
[ "$(stat -c %a kept.jpg)" = 640 ] || fail "the mode changed to $(stat -c %a kept.jpg)"
expect 0 comment "$work/kept.jpg"
[ "$(cat out.txt)" = "夕焼け" ] || fail "the comment became '$(cat out.txt)'"
# Four turns right give the first picture back.
cp a.jpg round.jpg
for _ in 1 2 3 4; do expect 0 turn round.jpg right; done
cmp <(pixels round.jpg) <(pixels a.jpg) || fail "four turns right changed the picture"

# A width of 60 leaves a partial block column that a left turn would cut off.
convert -size 60x48 gradient:red-blue -sampling-factor 2x2 b.jpg
cp b.jpg b0.jpg
expect 1 turn b.jpg left
cmp b.jpg b0.jpg || fail "a refused turn changed the file"
convert -size 16x16 xc:red c.png
cp c.png c0.png
expect 1 turn c.png right
cmp c.png c0.png || fail "a refused PNG changed"
expect 1 turn missing.jpg right
printf 'not a picture' >broken.jpg
expect 1 turn broken.jpg right
cp a.jpg ro.jpg
chmod a-w ro.jpg
if [ ! -w ro.jpg ]; then # root may write it anyway
    expect 1 turn ro.jpg right
    cmp ro.jpg a.jpg || fail "a read-only file changed"
fi

for args in "turn" "turn a.jpg" "turn a.jpg up" "turn a.jpg right extra"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    expect 2 $args
done
echo "tool turn: all checks passed"
