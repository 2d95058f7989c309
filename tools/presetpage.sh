#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Renders and measures every built factory preset and writes docs/presets.md with a spectrogram
# picture and a short FLAC of each, and the demo phrase's spectrogram docs/demo.png.
#   tools/presetpage.sh [build folder]      (needs sox)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
measure=$build/tools/measure/vantrel-measure
demo=$build/tools/demo/vantrel-demo
presets=$build/vst3-presets
for tool in "$measure" "$demo"; do
  [ -x "$tool" ] || { echo "presetpage: no $tool (build first)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "presetpage: sox is needed" >&2; exit 1; }

out=docs/presets
rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

slug() { tr 'A-Z' 'a-z' <<<"$1" | sed 's/ - /-/; s/[^a-z0-9-]/-/g'; }

figures=$scratch/figures.tsv
: >"$figures"
for file in "$presets"/*.vstpreset; do
  name=$(basename "$file" .vstpreset)
  s=$(slug "$name")
  "$measure" -w "$out/$s.flac" --write-seconds 3 "$file" | tail -n 1 >>"$figures"
  sox -q "$out/$s.flac" -n spectrogram -x 300 -y 129 -z 100 -t "$name" -o "$out/$s.png"
done

"$demo" -o "$scratch/demo.flac" >/dev/null
sox -q "$scratch/demo.flac" -n remix 1 spectrogram -x 900 -y 257 -z 100 \
  -t "Vantrel demo: a phrase across ten factory presets" -o docs/demo.png

description() { # group name -> the first comment line of the source
  sed -n '1s/^# *//p' "presets/$1/$2.txt"
}

khz() { awk -v hz="$1" 'BEGIN { if (hz > 0) printf "%.1f", hz / 1000; else printf "–" }'; }

{
  cat <<'HEAD'
# Factory presets

Every preset is a small text file under `presets/<group>/`, listing in each parameter's own unit
only what differs from the default patch; the build compiles it into a `.vstpreset`
(`tools/preset`). `./run.sh` puts them into `~/.vst3/presets/Mirelo/Vantrel/`,
`cmake --install` into `<prefix>/share/vst3/presets/Mirelo/Vantrel/`; on Windows the shared
factory folder is `%ProgramData%\VST3 Presets\Mirelo\Vantrel\`. The files sit in one flat folder
named "Group - Name", since some hosts read no subfolders. `vantrel-render --list-presets` lists
them and `vantrel-render --preset NAME` plays one.

The figures are measured by `vantrel-measure` from note 60 (C4) at velocity 1, held 0.5 s, at
48 kHz; `tools/presetpage.sh` makes this page, the pictures (0–24 kHz, 3 s) and the FLAC renders.

- **T60**: decay time from the energy envelope (Schroeder integral, fitted from −5 to −25 dB).
- **Attack**: note-on to the maximum of the energy envelope (2 ms frames).
- **Centroid**: energy-weighted spectral centroid of the whole sound.
- **Brightness**: the centroid just after the attack → 0.3 s later → 1 s later (– once the
  sound is 60 dB down), so a falling row is a sound that darkens as it rings.
- **Inharm.**: how far the strongest partials lie from harmonics of the played note, weighted
  by power: 0 on the harmonics, about 0.5 for partials unrelated to the note.
- **Peak**: the highest sample peak over notes 36, 48, 60, 72 and 84 at velocity 1, and the
  peak at velocity 0.1 (note 60).
- **Pitch**: the lowest strong partial at note 72 over that at note 48 (4 when every resonance
  follows the keyboard).
- **Velocity**: the RMS level at velocity 1 over that at velocity 0.5.

| Preset | Sound | T60 | Attack | Centroid | Brightness | Inharm. | Peak v=1 / v=0.1 | Pitch | Velocity | Spectrogram | Render |
|---|---|---|---|---|---|---|---|---|---|---|---|
HEAD
  while IFS=$'\t' read -r name t60 attack centroid early mid late inharm partial peak soft ratio velocity; do
    group=${name%% - *}
    short=${name#* - }
    s=$(slug "$name")
    printf '| **%s** | %s | %.1f s | %.0f ms | %s kHz | %s → %s → %s kHz | %.2f | %.1f / %.1f dBFS | ×%.1f | +%.1f dB | ![%s](presets/%s.png) | [FLAC](presets/%s.flac) |\n' \
      "$name" "$(description "$group" "$short")" "$t60" "$attack" "$(khz "$centroid")" \
      "$(khz "$early")" "$(khz "$mid")" "$(khz "$late")" "$inharm" "$peak" "$soft" "$ratio" \
      "$velocity" "$name" "$s" "$s"
  done <"$figures"
} >docs/presets.md
echo "Wrote docs/presets.md, $(ls "$out" | wc -l) files in $out and docs/demo.png"
