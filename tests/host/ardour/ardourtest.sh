#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Vantrel in Ardour 7, headless. Runs in a scratch HOME so the user's own configuration and
# plug-in caches are never touched.
#   ardourtest.sh scan    <bundle> <scratch dir>   the scanner lists the instrument
#   ardourtest.sh session <bundle> <scratch dir> <built presets> <preset sources> <render tool>
#                         factory presets listed and loaded; play, change, save, reload
#   ardourtest.sh lv2 <LV2 bundle> <scratch dir> <LV2 bundle> <preset sources> <render tool>
#                         the same for the LV2 face, from the user's ~/.lv2
set -euo pipefail
mode=$1 bundle=$2 scratch=$3 presets=${4:-} sources=${5:-} render=${6:-}
here=$(cd "$(dirname "$0")" && pwd)
# The lines the VST 3 and the LV2 sessions share.
export VANTREL_ARDOUR_SESSION_COMMON=$here/sessioncommon.lua
libs=/usr/lib/ardour7
scanner=$libs/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  echo "Ardour 7 is not installed; skipping"
  exit 77
fi

rm -rf "$scratch"
mkdir -p "$scratch/home/.vst3"
export HOME=$scratch/home
unset DISPLAY WAYLAND_DISPLAY

if [ "$mode" = lv2 ]; then
  # Where a user installs it; Ardour reads no other LV2 folder but its own here.
  mkdir -p "$HOME/.lv2"
  cp -r "$bundle" "$HOME/.lv2/Vantrel.lv2"
  export LV2_PATH=$HOME/.lv2
  sed -n 's/.*rdfs:label "\(.*\)" ;$/\1/p' "$bundle"/presets/*.ttl | sort >"$scratch/preset-names.txt"
  "$render" --list-parameters >"$scratch/parameters.tsv"
  for phase in create reload; do
    output=$(cd "$scratch" && timeout 120 ardour7-lua "$here/../../lv2/ardour/session_lv2.lua" "$phase" "$scratch/session" \
               "$scratch/preset-names.txt" "$sources/Cymbals/Crash.txt" "$scratch/parameters.tsv" 2>&1) \
      && status=0 || status=$?
    echo "$output" | grep -v '^Butler drops pool trash$' || true
    if [ "$status" -ne 0 ] || ! grep -qx 'PASS' <<<"$output"; then
      echo "FAIL: LV2 session $phase (exit $status)"
      exit 1
    fi
  done
  exit 0
fi
cp -r "$bundle" "$HOME/.vst3/"
module=$HOME/.vst3/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so
# The scanner stamps its cache with the module's time in whole seconds and Ardour takes a
# module newer than its cache for an update it must rescan; give the copy a whole-second time.
touch -d '2024-01-01 00:00:00' "$module"

# Ardour keys its cache by the module's path, so the scanner is given the module itself.
scan_output=$(LD_LIBRARY_PATH=$libs timeout 60 "$scanner" -f -v "$module" 2>&1) || {
  echo "$scan_output"
  echo "FAIL: the scanner failed"
  exit 1
}
echo "$scan_output"

case $mode in
  scan)
    grep -q 'Found Plugin: Vantrel' <<<"$scan_output" || { echo "FAIL: not found"; exit 1; }
    info=$(grep '<VST3Info ' <<<"$scan_output")
    for want in 'name="Vantrel"' 'vendor="Mirelo"' 'category="Instrument|Synth"' \
                'version="'"$VANTREL_VERSION"'"' 'sdk-version="VST 3.7.5"' 'n_inputs="0"' 'n_outputs="2"' \
                'n_midi_inputs="1"'; do
      grep -qF "$want" <<<"$info" || { echo "FAIL: cache lacks $want"; exit 1; }
    done
    ls "$HOME"/.cache/ardour7/vst/*.v3i >/dev/null || { echo "FAIL: no cache file"; exit 1; }
    # Loading and unloading must be clean every time: a thread left running by the module
    # crashed the scanner in some runs only.
    for run in 1 2 3 4 5 6; do
      LD_LIBRARY_PATH=$libs timeout 60 "$scanner" -f "$module" >/dev/null 2>&1 || {
        echo "FAIL: scan $run crashed or failed"
        exit 1
      }
    done
    echo PASS
    ;;
  session)
    # The user's VST 3 preset folder, where Ardour looks (it reads no subfolders).
    folder=$HOME/.vst3/presets/Mirelo/Vantrel
    mkdir -p "$folder"
    cp "$presets"/*.vstpreset "$folder/"
    (cd "$folder" && ls -1 -- *.vstpreset | sed 's/\.vstpreset$//') >"$scratch/preset-names.txt"
    # How the panel shows each value, which is how the preset sources give them.
    "$render" --list-parameters >"$scratch/parameters.tsv"
    for phase in create reload; do
      output=$(cd "$scratch" && timeout 120 ardour7-lua "$here/session.lua" "$phase" "$scratch/session" \
                 "$scratch/preset-names.txt" "$sources/Cymbals/Crash.txt" "$scratch/parameters.tsv" 2>&1) \
        && status=0 || status=$?
      echo "$output" | grep -v '^Butler drops pool trash$' || true
      if [ "$status" -ne 0 ] || ! grep -qx 'PASS' <<<"$output"; then
        echo "FAIL: session $phase (exit $status)"
        exit 1
      fi
    done
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
