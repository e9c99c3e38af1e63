# Sourced by the companion's scripts (program_dir set): a scratch folder, removed at the end, that
# is the current folder and holds a program folder of its own, so that the comment store of the
# build's folder stays untouched; $tool is the companion in it, and expect runs it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/app"
cp -r "$program_dir"/. "$work/app/"
rm -f "$work/app"/COM_*
tool=$work/app/lumicade-tool
cd "$work"

fail() {
    echo "FAIL: $*" >&2
    exit 1
}
# expect STATUS COMMAND...: runs the tool, keeping its output in out.txt and err.txt.
expect() {
    local want=$1
    shift
    local got=0
    "$tool" "$@" >out.txt 2>err.txt || got=$?
    [ "$got" = "$want" ] || fail "lumicade-tool $* gave $got, expected $want: $(cat err.txt)"
    if [ "$want" = 1 ]; then # a one-line reason
        [ "$(wc -l <err.txt)" = 1 ] || fail "lumicade-tool $*: reason is not one line"
    fi
}
