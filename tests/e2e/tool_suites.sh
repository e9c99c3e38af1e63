#!/usr/bin/env bash
# lumicade-tool decode over the public test collections beside the repository: the good files
# and the valid PngSuite pictures decode, every other file decodes or is refused with a reason
# (exit status 1), none crashes. Exit status 77 (skipped) when the collections are absent.
set -euo pipefail
program_dir=$1
images=$2/../shared/testimages
if [ ! -d "$images/bmpsuite-2.8" ] || [ ! -d "$images/pngsuite" ]; then
    echo "no test collections in $images: skipped"
    exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$program_dir/lumicade-tool
failures=0

# decode WANT FILE: WANT is "ok" (must decode) or "any" (decoded or refused).
decode() {
    local got=0
    "$tool" decode "$2" "$work/out.bmp" >/dev/null 2>"$work/err.txt" || got=$?
    if [ "$got" = 0 ] || { [ "$1" = any ] && [ "$got" = 1 ] && [ "$(wc -l <"$work/err.txt")" = 1 ]; }; then
        return
    fi
    echo "FAIL: decode $2 gave $got: $(head -c 300 "$work/err.txt")" >&2
    failures=$((failures + 1))
}

for f in "$images"/bmpsuite-2.8/g/*.bmp; do decode ok "$f"; done
for f in "$images"/bmpsuite-2.8/[qbx]/*.bmp; do decode any "$f"; done
for f in "$images"/pngsuite/*.png; do
    case $(basename "$f") in
    x*) decode any "$f" ;;
    *) decode ok "$f" ;;
    esac
done
[ "$failures" = 0 ] || exit 1
echo "lumicade-tool decode: the test collections passed"
