#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built bundle and the factory presets for the current user (~/.vst3 and
# ~/.vst3/presets/Mirelo/Vantrel, where Linux hosts look), the LV2 bundle to ~/.lv2, the CLAP
# plug-in to ~/.clap, and renders the demo phrase, played across several of those presets, to
# out/demo.wav.
#   tools/demo.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bundle=$build/Vantrel.vst3
presets=$build/vst3-presets
demo=$build/tools/demo/vantrel-demo
[ -d "$bundle" ] || { echo "demo: no bundle at $bundle (build first)" >&2; exit 1; }
[ -x "$demo" ] || { echo "demo: no demo tool at $demo (build first)" >&2; exit 1; }
ls "$presets"/*.vstpreset >/dev/null 2>&1 || { echo "demo: no presets in $presets (build first)" >&2; exit 1; }

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vantrel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed Vantrel.vst3 to $HOME/.vst3/"

# The LV2 bundle, with its presets inside, where LV2 hosts look for the user's plug-ins.
if [ -d "$build/Vantrel.lv2" ]; then
  mkdir -p "$HOME/.lv2"
  rm -rf "$HOME/.lv2/Vantrel.lv2"
  cp -r "$build/Vantrel.lv2" "$HOME/.lv2/"
  echo "Installed Vantrel.lv2 to $HOME/.lv2/"
fi

# The CLAP plug-in, one file with the presets inside, where CLAP hosts look for the user's;
# copied beside the old one and moved over it, so a host that has the old one loaded keeps its
# file whole.
if [ -f "$build/Vantrel.clap" ]; then
  mkdir -p "$HOME/.clap"
  cp "$build/Vantrel.clap" "$HOME/.clap/Vantrel.clap.new"
  mv -f "$HOME/.clap/Vantrel.clap.new" "$HOME/.clap/Vantrel.clap"
  echo "Installed Vantrel.clap to $HOME/.clap/"
fi

userPresets=$HOME/.vst3/presets/Mirelo/Vantrel
mkdir -p "$userPresets"
cp "$presets"/*.vstpreset "$userPresets/"
echo "Installed $(ls "$presets"/*.vstpreset | wc -l) factory presets to $userPresets/"

mkdir -p out
"$demo" --plugin "$HOME/.vst3/Vantrel.vst3" --presets "$userPresets" --output out/demo.wav
echo "Demo rendered to $(pwd)/out/demo.wav"
