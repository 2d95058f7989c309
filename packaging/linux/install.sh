#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Vantrel from this folder for the current user, where Linux hosts look:
#   the plug-in      ~/.vst3/Vantrel.vst3
#   the presets      ~/.vst3/presets/Mirelo/Vantrel/
#   the LV2 plug-in  ~/.lv2/Vantrel.lv2 (with its presets)
#   the tools        ~/.local/bin/ (manual pages in ~/.local/share/man/man1/)
#   ./install.sh              install, replacing an earlier install
#   ./install.sh --uninstall  remove exactly what an install put down
# The list of what was installed is kept in ~/.local/share/vantrel/installed-files; presets and
# files of your own beside ours are never touched.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
[ -n "${HOME:-}" ] || { echo "install.sh: HOME is not set" >&2; exit 1; }
vst3=$HOME/.vst3
presets=$vst3/presets/Mirelo/Vantrel
lv2=$HOME/.lv2
bin=$HOME/.local/bin
man1=$HOME/.local/share/man/man1
record=$HOME/.local/share/vantrel/installed-files

# Removes what the record lists, then the folders it made that are left empty.
uninstall() {
  [ -f "$record" ] || { echo "install.sh: nothing to remove (no $record)"; return 0; }
  while IFS= read -r path; do
    case $path in
      "$HOME"/*) if [ -f "$path" ] || [ -L "$path" ]; then rm -f "$path"; fi ;;
      *) echo "install.sh: skipped $path (outside $HOME)" >&2 ;;
    esac
  done <"$record"
  # The bundle's own folders, deepest first; shared folders only when empty.
  for bundle in "$vst3/Vantrel.vst3" "$lv2/Vantrel.lv2"; do
    if [ -d "$bundle" ]; then
      find "$bundle" -depth -type d -exec rmdir {} \; 2>/dev/null || true
    fi
  done
  for dir in "$presets" "$vst3/presets/Mirelo" "$HOME/.local/share/vantrel"; do
    rmdir "$dir" 2>/dev/null || true
  done
  rm -f "$record"
  rmdir "$HOME/.local/share/vantrel" 2>/dev/null || true
  echo "Vantrel removed."
}

# Copies one file and notes it in the new record.
put() { # source, target
  mkdir -p "$(dirname "$2")"
  cp -f "$1" "$2.new-$$" && mv -f "$2.new-$$" "$2"
  printf '%s\n' "$2" >>"$record.new"
}

case "${1:-}" in
  --uninstall)
    uninstall
    exit 0
    ;;
  "") ;;
  *)
    echo "usage: $0 [--uninstall]" >&2
    exit 2
    ;;
esac

[ -d "$here/lib/vst3/Vantrel.vst3" ] || { echo "install.sh: no lib/vst3/Vantrel.vst3 beside me" >&2; exit 1; }
# An earlier install goes first, so none of its files stays behind.
uninstall >/dev/null
mkdir -p "$(dirname "$record")"
: >"$record.new"
(cd "$here/lib/vst3" && find Vantrel.vst3 -type f) | while IFS= read -r f; do
  put "$here/lib/vst3/$f" "$vst3/$f"
done
if [ -d "$here/lib/lv2/Vantrel.lv2" ]; then
  (cd "$here/lib/lv2" && find Vantrel.lv2 -type f) | while IFS= read -r f; do
    put "$here/lib/lv2/$f" "$lv2/$f"
  done
fi
for f in "$here"/share/vst3/presets/Mirelo/Vantrel/*.vstpreset; do
  put "$f" "$presets/${f##*/}"
done
for f in "$here"/bin/*; do
  put "$f" "$bin/${f##*/}"
  chmod 755 "$bin/${f##*/}"
done
for f in "$here"/share/man/man1/*.1; do
  put "$f" "$man1/${f##*/}"
done
mv -f "$record.new" "$record"
echo "Vantrel installed: $vst3/Vantrel.vst3, $(ls "$here"/share/vst3/presets/Mirelo/Vantrel/*.vstpreset | wc -l) presets in $presets, $lv2/Vantrel.lv2, tools in $bin."
case ":$PATH:" in
  *":$bin:"*) ;;
  *) echo "Add $bin to your PATH to run vantrel-render and the other tools by name." ;;
esac
