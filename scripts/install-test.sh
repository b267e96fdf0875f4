#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what a desktop
# program is expected to install: the program, its data, the desktop
# entry (validated), the icon, the AppStream metadata (validated) and the
# manual page; then runs the installed program from a moved copy of the
# prefix, so that nothing of the build or source tree can serve it.
#   scripts/install-test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
prefix=$scratch/prefix
cmake --install "$build" --prefix "$prefix" >/dev/null

expect=(
  bin/tev
  share/tev/STANDARD.KBD
  share/tev/CUA.KBD
  share/tev/CPP.SYN
  share/tev/PYTHON.SYN
  share/applications/tev.desktop
  share/metainfo/tev.metainfo.xml
  share/icons/hicolor/scalable/apps/tev.svg
  share/icons/hicolor/48x48/apps/tev.png
  share/icons/hicolor/128x128/apps/tev.png
  share/icons/hicolor/256x256/apps/tev.png
  share/man/man1/tev.1
)
for f in "${expect[@]}"; do
  [ -e "$prefix/$f" ] || { echo "missing after install: $f"; exit 1; }
done

desktop-file-validate "$prefix/share/applications/tev.desktop"
appstream-util validate-relax --nonet "$prefix/share/metainfo/tev.metainfo.xml" >/dev/null
man -l "$prefix/share/man/man1/tev.1" >/dev/null 2>&1 || groff -man -Tutf8 "$prefix/share/man/man1/tev.1" >/dev/null

# The installed program, moved elsewhere, finds its data beside itself.
mv "$prefix" "$scratch/moved"
export TEV_HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run
mkdir -p "$TEV_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
help=$(env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/moved/bin/tev" --help)
grep -q "$scratch/moved/share/tev/" <<<"$help" || { echo "the installed program does not look for data beside itself"; exit 1; }
if grep -q "/data/$" <<<"$help"; then echo "the installed program reads the source tree's data"; exit 1; fi
printf 'one\n' >"$scratch/f.txt"
env -u DISPLAY -u WAYLAND_DISPLAY "$scratch/moved/bin/tev" --exec 'CursorDocEnd "two" SaveText' "$scratch/f.txt"
[ "$(cat "$scratch/f.txt")" = "$(printf 'one\ntwo')" ] || { echo "the installed batch mode did not edit the file"; exit 1; }
echo "install test: every file in place, entry and metadata valid, the moved program runs"
