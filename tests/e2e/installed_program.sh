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
    e2e_fail "no program installed under $prefix"
for f in share/applications/lumicade.desktop share/icons/hicolor/48x48/apps/lumicade.png \
         share/metainfo/org.lumicade.Lumicade.metainfo.xml; do
    [ -f "$prefix/$f" ] || e2e_fail "$f is not installed"
done
# Installed into a prefix, the desktop's caches know the program at once ("Open with" for
# pictures); a package leaves them to the system.
caches=(share/applications/mimeinfo.cache share/icons/hicolor/icon-theme.cache)
for f in "${caches[@]}"; do
    case $mode in
    install) [ -f "$prefix/$f" ] || e2e_fail "$f was not made by the install" ;;
    package) [ ! -e "$prefix/$f" ] || e2e_fail "the package holds $f" ;;
    esac
done
[ "$mode" = package ] || grep -q '^image/png=.*lumicade.desktop' "$prefix/${caches[0]}" ||
    e2e_fail "the desktop's cache does not offer the program for PNG pictures"

mkdir -p "$work/home/photos" "$work/user-run"
for i in 10 11 12 13; do tiny_bmp "$i" 80 >"$work/home/photos/p$i.bmp"; done
if [ -n "${XAUTHORITY:-}" ]; then
    cp "$XAUTHORITY" "$work/home/.Xauthority"
    export XAUTHORITY=$work/home/.Xauthority
fi
chown -R "$user:$user" "$work/home" "$work/user-run"
chmod 700 "$work/user-run"

user_env=(setpriv --reuid=$user --regid=$user --clear-groups
    env -u XDG_DATA_HOME HOME="$work/home" XDG_RUNTIME_DIR="$work/user-run" TMPDIR="$work/user-run")
as_user() { "${user_env[@]}" "$@"; }
listing() { (cd "$program_folder" && find . -printf '%p %s %T@\n' | sort); }

as_user test ! -w "$program_folder" || e2e_fail "the user may write the program folder"
before=$(listing)
launch "${user_env[@]}" "$prefix/bin/lumicade"
win=$(window_named "フォルダウィンドウ - フォルダ総数＝1")
window_named "サムネイル画像ウィンドウ - $work/home/photos " >/dev/null
work_folder() { find "$work/user-run" -mindepth 1 -maxdepth 1 -name 'lumicade-*'; }
private_work_folder() { [ "$(stat -c '%a %u' "$(work_folder)" 2>/dev/null)" = "700 $user" ]; }
soon 100 private_work_folder ||
    e2e_fail "no private work folder of the user in XDG_RUNTIME_DIR: '$(work_folder)'"

end_through_menu "$win" "$pid"

data=$work/home/.local/share/lumicade
[ -f "$data/FOLFIL.dat" ] || e2e_fail "no folder list in $data"
[ -z "$(ls -A "$work/user-run")" ] || e2e_fail "left in XDG_RUNTIME_DIR: $(ls -A "$work/user-run")"
[ "$(listing)" = "$before" ] || e2e_fail "the program folder changed"

# The companion keeps comments in the same per-user store.
as_user "$prefix/bin/lumicade-tool" comment "$work/home/photos/p10.bmp" "installed"
[ -f "$data/COM_DIR" ] || e2e_fail "the comment went elsewhere than $data"
[ "$(as_user "$prefix/bin/lumicade-tool" comment "$work/home/photos/p10.bmp")" = installed ]
echo "installed program ($mode) end to end: passed"
