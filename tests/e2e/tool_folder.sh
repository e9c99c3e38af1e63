# Sourced by the companion's scripts (program_dir set): a scratch folder, removed at the end, that
# is the current folder and holds a program folder of its own, so that the comment store of the
# build's folder stays untouched; $tool is the companion in it.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/app"
cp -r "$program_dir"/. "$work/app/"
rm -f "$work/app"/COM_*
tool=$work/app/lumicade-tool
cd "$work"
