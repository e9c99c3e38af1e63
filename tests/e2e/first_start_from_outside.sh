#!/usr/bin/env bash
# End to end: a first start (no folder list yet) with a picture, given as the file URI a file
# manager passes, in a home without pictures. The picture shows at once, its folder makes the
# folder list, and the home is not searched first (its "no pictures" box would come before).
set -euo pipefail
program_dir=$1
source "$(dirname "$0")/lib.sh"

mkdir -p "$work/home" "$work/outside/旅 行/more" "$work/app"
program_copy "$program_dir" "$work/app"
tiny_bmp 20 80 >"$work/outside/旅 行/浜 辺.bmp"
tiny_bmp 80 20 >"$work/outside/旅 行/more/b.bmp"

# The URI of the picture: every byte outside the unreserved ones percent-encoded.
uri=file://
for h in $(printf '%s' "$work/outside/旅 行/浜 辺.bmp" | od -An -tx1 -v); do
    c=$(LC_ALL=C printf "\\x$h")
    case "$c" in
    [A-Za-z0-9/._-]) uri+=$c ;;
    *) uri+="%${h^^}" ;;
    esac
done
case "$uri" in *%E6%97%85%20*) ;; *) e2e_fail "the URI was not encoded: $uri" ;; esac

launch HOME="$work/home" "$work/app/Lumicade10" "$uri"
window_named "^個別画像ウィンドウ - $work/outside/旅 行/浜 辺.bmp\$" >/dev/null
window_named "^サムネイル画像ウィンドウ - $work/outside/旅 行 " >/dev/null
window_named "^フォルダウィンドウ - フォルダ総数＝2\$" >/dev/null
! window_shown "^$work/home" || e2e_fail "the home was searched"
echo "first start from outside end to end: passed"
