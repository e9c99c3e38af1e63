#!/usr/bin/env bash
# End to end: the program installed for the whole system, by `cmake --install` (mode "install")
# or from its Debian package unpacked with dpkg -x (mode "package"), started by an ordinary user
# who may not write the program folder. The first start searches the home folder, draws a page of
# thumbnails and ends through its menu: the folder list is in the user's data folder, the program
# folder is unchanged and no work file or work folder is left behind.
set -euo pipefail
mode=$1 build=$2
source "$(dirname "$0")/lib.sh"
user=65534

work=$(mktemp -d)
finish() {
    local rc=$?
    [ -n "${pid:-}" ] && stop_program "$pid"
    # What the program said, for a failure that is not its own message.
    [ $rc -ne 0 ] && [ -f "$work/program.log" ] && tail -n 40 "$work/program.log" >&2
    rm -rf "$work"
}
trap finish EXIT
chmod 755 "$work"
case $mode in
install) cmake --install "$build" --prefix "$work/root/usr" >/dev/null ;;
package)
    # Uncompressed: the test needs the package's contents, not a small file.
    (cd "$build" && cpack -G DEB -B "$work/deb" -D CPACK_DEBIAN_COMPRESSION_TYPE=none >/dev/null)
    dpkg -x "$work"/deb/lumicade_*.deb "$work/root"
    ;;
*) echo "usage: $0 install|package BUILD_DIR" >&2; exit 2 ;;
esac
prefix=$work/root/usr
program_folder=$prefix/lib/lumicade
[ -L "$prefix/bin/lumicade" ] && [ -x "$program_folder/Lumicade10" ] ||
    { echo "no program installed under $prefix" >&2; exit 1; }
for f in share/applications/lumicade.desktop share/icons/hicolor/48x48/apps/lumicade.png \
         share/metainfo/org.lumicade.Lumicade.metainfo.xml; do
    [ -f "$prefix/$f" ] || { echo "$f is not installed" >&2; exit 1; }
done

mkdir -p "$work/home/photos" "$work/run"
for i in 10 11 12 13; do tiny_bmp "$i" 80 >"$work/home/photos/p$i.bmp"; done
if [ -n "${XAUTHORITY:-}" ]; then
    cp "$XAUTHORITY" "$work/home/.Xauthority"
    export XAUTHORITY=$work/home/.Xauthority
fi
chown -R "$user:$user" "$work/home" "$work/run"
chmod 700 "$work/run"

as_user() {
    setpriv --reuid=$user --regid=$user --clear-groups \
        env -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/run" "$@"
}
listing() { (cd "$program_folder" && find . -printf '%p %s %T@\n' | sort); }

as_user test ! -w "$program_folder" || { echo "the user may write the program folder" >&2; exit 1; }
before=$(listing)
as_user "$prefix/bin/lumicade" >"$work/program.log" 2>&1 &
pid=$!
win=$(window_named "フォルダウィンドウ - フォルダ総数＝1")
window_named "サムネイル画像ウィンドウ - $work/home/photos " >/dev/null
sleep 1
work_folder=$(find "$work/run" -mindepth 1 -maxdepth 1 -name 'lumicade-*')
[ -n "$work_folder" ] && [ "$(stat -c '%a %u' "$work_folder")" = "700 $user" ] ||
    { echo "no private work folder of the user in XDG_RUNTIME_DIR: '$work_folder'" >&2; exit 1; }

end_through_menu "$win" "$pid" || exit 1
pid=

data=$work/home/.local/share/lumicade
[ -f "$data/FOLFIL.dat" ] || { echo "no folder list in $data" >&2; exit 1; }
[ -z "$(ls -A "$work/run")" ] || { echo "left in XDG_RUNTIME_DIR: $(ls -A "$work/run")" >&2; exit 1; }
[ "$(listing)" = "$before" ] || { echo "the program folder changed" >&2; exit 1; }

# The companion keeps comments in the same per-user store.
as_user "$prefix/bin/lumicade-tool" comment "$work/home/photos/p10.bmp" "installed"
[ -f "$data/COM_DIR" ] || { echo "the comment went elsewhere than $data" >&2; exit 1; }
[ "$(as_user "$prefix/bin/lumicade-tool" comment "$work/home/photos/p10.bmp")" = installed ]
echo "installed program ($mode) end to end: passed"
