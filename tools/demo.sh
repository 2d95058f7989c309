#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the built bundle for the current user (~/.vst3, where Linux hosts look) and renders
# the built-in demo phrase through it to out/demo.wav.
#   tools/demo.sh [build folder]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
bundle=$build/Vantrel.vst3
render=$build/tools/render/vantrel-render
[ -d "$bundle" ] || { echo "demo: no bundle at $bundle (build first)" >&2; exit 1; }
[ -x "$render" ] || { echo "demo: no render tool at $render (build first)" >&2; exit 1; }

mkdir -p "$HOME/.vst3"
rm -rf "$HOME/.vst3/Vantrel.vst3"
cp -r "$bundle" "$HOME/.vst3/"
echo "Installed Vantrel.vst3 to $HOME/.vst3/"

mkdir -p out
"$render" --plugin "$HOME/.vst3/Vantrel.vst3" --output out/demo.wav
echo "Demo rendered to $(pwd)/out/demo.wav"
