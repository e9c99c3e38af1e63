#!/usr/bin/env bash
# The command-line companion on small generated files: every subcommand's output, its files on
# disk, and the exit status of refusals (1) and misuse (2).
set -euo pipefail
program_dir=$1

source "$(dirname "$0")/tool_folder.sh"

# A 4 x 2 24-bit bitmap at 3780 pixels per metre, one colour per column.
tiny_bmp() {
    printf 'BM\x4e\0\0\0\0\0\0\0\x36\0\0\0\x28\0\0\0\x04\0\0\0\x02\0\0\0\x01\0\x18\0'
    printf '\0\0\0\0\x18\0\0\0\xc4\x0e\0\0\xc4\x0e\0\0\0\0\0\0\0\0\0\0'
    printf '\xff\0\0\0\xff\0\0\0\xff\x80\x80\x80'
    printf '\xff\0\0\0\xff\0\0\0\xff\x80\x80\x80'
}
mkdir -p pics empty
tiny_bmp >a.bmp
for i in $(seq -w 1 30); do tiny_bmp >"pics/p$i.bmp"; done
printf 'not a picture' >broken.bmp

field() { sed -n "s/^$1: //p" out.txt; }

# Misuse.
for args in "" "bogus" "info" "convert a.bmp" "convert a.bmp o.bmp 10" "convert a.bmp o.bmp 0 5" \
    "convert a.bmp o.bmp 2501 5" "page pics" "page pics o.bmp 0" "page pics o.bmp x" "comment" \
    "comment a b c"; do
    # shellcheck disable=SC2086 # the arguments are split on purpose
    expect 2 $args
done

# info on the generated bitmap and on a broken one.
expect 0 info a.bmp
[ "$(field width) $(field height) $(field 'bit count')" = "4 2 24" ] || fail "info: $(cat out.txt)"
expect 1 info broken.bmp
expect 1 info missing.bmp
# The decoder follows the last dot of the name.
cp a.bmp shot.2005.bmp.bmp
expect 0 decode shot.2005.bmp.bmp dots.bmp
cmp -s <(tail -c 24 a.bmp) <(tail -c 24 dots.bmp) || fail "decode of a name with dots"
cp a.bmp a.bmp.txt
expect 1 decode a.bmp.txt no.bmp
grep -q 'no decoder for this file name' err.txt || fail "decode a.bmp.txt: $(cat err.txt)"

# Bitmaps as ImageMagick writes them (124-byte headers; 32 bits with bit fields and alpha) are
# decoded, and a folder of them shows a page.
mkdir written
convert -size 20x10 gradient:red-blue written/plain.bmp
convert -size 20x10 gradient:red-blue -alpha set -channel A -evaluate set 100% +channel \
    written/alpha.bmp
for f in plain alpha; do
    expect 0 decode "written/$f.bmp" "$f-out.bmp"
    [ "$(convert "written/$f.bmp" -alpha off -depth 8 rgb:- | md5sum)" = \
        "$(convert "$f-out.bmp" -depth 8 rgb:- | md5sum)" ] || fail "decode of written/$f.bmp"
done
expect 0 page written written-page.bmp

# convert: the size and format follow the arguments; an unknown extension writes nothing.
expect 0 convert a.bmp big.png 40 20
expect 0 info big.png
[ "$(field decoder) $(field width) $(field height)" = "PNGtoDIB 40 20" ] || fail "convert png"
expect 0 convert a.bmp same.bmp
cmp -s <(tail -c 24 a.bmp) <(tail -c 24 same.bmp) || fail "convert to bmp changed the pixels"
expect 1 convert a.bmp out.tga
grep -q '処理対象となる画像形式ではありません。' err.txt || fail "convert tga: $(cat err.txt)"
[ ! -e out.tga ] || fail "convert tga wrote a file"
expect 1 convert broken.bmp out.bmp
[ ! -e out.bmp ] || fail "convert of a broken file wrote a file"

# comment: stored, read back under the absolute path too, emptied.
expect 0 comment a.bmp
[ "$(cat out.txt)" = "" ] || fail "a file without a comment printed one"
expect 0 comment a.bmp "夕焼け 2024"
expect 0 comment "$work/a.bmp"
[ "$(cat out.txt)" = "夕焼け 2024" ] || fail "comment read back: $(cat out.txt)"
expect 0 comment pics/p01.bmp
[ "$(cat out.txt)" = "" ] || fail "another file got the comment"
expect 0 comment a.bmp ""
expect 0 comment a.bmp
[ "$(cat out.txt)" = "" ] || fail "the emptied comment is still there"

# page: 30 pictures give two pages of the default layout; relative paths survive the scans.
expect 0 page pics page1.bmp
grep -Eq '^page 1 of 2: .* [0-9]+\.[0-9] ms$' out.txt || fail "page 1: $(cat out.txt)"
expect 0 info page1.bmp
if [ "$(field decoder)" != "BMPREAD" ] || [ "$(field width)" -le 100 ]; then fail "page 1 file"; fi
expect 0 page pics page2.bmp 2
grep -q '^page 2 of 2' out.txt || fail "page 2: $(cat out.txt)"
cmp -s page1.bmp page2.bmp && fail "pages 1 and 2 are the same picture"
expect 1 page pics page3.bmp 3
[ ! -e page3.bmp ] || fail "a page beyond the last wrote a file"
expect 1 page empty e.bmp
expect 1 page missing e.bmp
echo "lumicade-tool: all checks passed"
