#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Writes docs/presets.md from the factory preset sources: each sound's description, class,
# reference note, range and stated figures (which the plain build's tests hold to what the sound
# measures), a spectrogram and a FLAC of one strike at its reference note, rendered until it is
# 60 dB down (or faded out over its last 0.5 s when that takes longer than 8 s); and the demo
# phrase's spectrogram docs/demo.png.
#   tools/presetpage.sh [build folder]      (needs sox)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
check=$build/tools/measure/vantrel-soundcheck
demo=$build/tools/demo/vantrel-demo
for tool in "$check" "$demo"; do
  [ -x "$tool" ] || { echo "presetpage: no $tool (build first)" >&2; exit 1; }
done
command -v sox >/dev/null || { echo "presetpage: sox is needed" >&2; exit 1; }

out=docs/presets
rm -rf "$out"
mkdir -p "$out"
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
longest=8 # seconds of a clip; a longer ring is faded out over its last 0.5 s

slug() { tr 'A-Z' 'a-z' <<<"$1" | sed 's/ - /-/; s/[^a-z0-9-]/-/g'; }
field() { sed -n "s/^$2: *//p" "$1" | head -n 1; } # source, key
noteName() { awk -v n="$1" 'BEGIN { split("C C# D D# E F F# G G# A A# B", s, " ");
                                    printf "%s%d", s[n % 12 + 1], int(n / 12) - 1 }'; }

{
  cat <<'HEAD'
# Factory presets

Every preset is a small text file under `presets/<group>/`, listing, as the panel shows them,
only the values that differ from the default patch, and saying what the sound is: its class,
the note it is made for, the range it is made to be played in, and the figures measured from
it. The build compiles it into a `.vstpreset` (`tools/preset`). `./run.sh` puts them into
`~/.vst3/presets/Mirelo/Vantrel/`, `cmake --install` into
`<prefix>/share/vst3/presets/Mirelo/Vantrel/`; on Windows the shared factory folder is
`%ProgramData%\VST3 Presets\Mirelo\Vantrel\`. The files sit in one flat folder named
"Group - Name", since some hosts read no subfolders. `vantrel-render --list-presets` lists them
and `vantrel-render --preset NAME` plays one.

## How they are measured

`vantrel-soundcheck SOURCE.txt` plays a source through the built module as a host does:
velocity 127, each note held 0.5 s, at 48 kHz in blocks of 512, rendered until 60 dB below its
loudest 50 ms. The figures below are its measurements at notes 36, 60 and 84 (C2, C4, C6):

- **T60**: decay time, by Schroeder's backward integration fitted from −5 to −25 dB.
- **Centroid**: the energy-weighted mean frequency of the first second.
- **< 500 Hz** and **3–15 kHz**: the shares of the first second's energy in those bands.
- **Loudness**: integrated loudness of the strike after ITU-R BS.1770-4 (both channels).

Every sound meets the rules of its class at 48 kHz, and `./run.sh test` fails when one does not,
or when a figure moves by more than 25 % from what its source states:

1. Level: the peak stays at or below −1 dBFS for single notes at 36, 48, 60, 72 and 84 and for
   16 strikes at 8 per second on note 60; the loudness at note 60 lies within 3 LU of the set's
   median.
2. Eight identical strikes 3 s apart differ by at most 3 dB in RMS (each one's first second).
3. Tonal: at notes 48, 60 and 72 the lowest strong partial (within 20 dB of the strongest, from
   a Hann-windowed FFT of 2^18 points over the first second) lies within 20 cents of the played
   note or its octave, no two strong partials lie closer than 50 cents, and the T60 at note 84
   is at least 0.4 s.
4. Cymbals and hats: at least 40 % of the first second's energy in 3–15 kHz at note 60 (a ride
   and the pedal hat: 30 %).
5. Everything but the tonal sounds: the loudness at notes 36 and 84 within 6 LU of note 60's,
   the centroid at notes 48 and 72 within 0.6–1.6 times note 60's.
6. Gongs: the energy above 1 kHz peaks at least 150 ms after the stroke; at most 70 % of the
   energy lies below 500 Hz.
7. Hats: closed and pedal ring with a T60 of at most 0.35 s at every note from 36 to 84, the open
   hat 0.5–2.5 s.

The next five visit every note of a sound's range, every 3 semitones from its bottom and its top:

8. Tuning: a tonal sound's strong partial nearest the note (or an octave of it, from an FFT of
   2^20 points over the first second) lies within ±5 cents of it at every such note.
9. Honest ranges: at every such note the T60 is at least 0.5 s (hats and textures aside), the
   loudness within 6 LU of the reference note's, and (tonal) no two strong partials lie closer
   than 50 cents.
10. Drum pads: at the reference note, a note held 30 ms and one held 2 s ring with the same T60
   within 20 % and the same loudness over their first second within 1.5 LU (textures aside; a
   sound whose description says its release chokes it must fall 40 dB within 0.3 s of the
   release instead), and a 30 ms note peaks at −30 dBFS or more.
11. Fast figures: 16 strikes at 8 per second peak at or below −1 dBFS at the reference note and
   both ends of the range.
12. Signatures: the one or two figures that make a sound what its name says, which its source
   states on `signature:` lines (listed with each sound below), hold. The figures, at the
   reference note: `T60`; `T60 over range` (the shortest at the range's notes); `high T60` (of
   the 3–15 kHz band); `roughness` (how much that band's level flutters at 20–200 Hz, the rate
   of rough beats, in % of its level over 0.05–1.05 s; steady noise gives about 7 %);
   `3-15 kHz` and `centroid` (first second); `attack 3-15 kHz` (first 50 ms);
   `3-15 kHz after peak` (the second after the loudest 10 ms); `above 2 kHz early` (first
   0.3 s) and `above 2 kHz late` (0.3–1.3 s); `peak time` (note-on to the loudest 10 ms, for
   notes held 30 ms, 0.5 s and 2 s); `stroke over wash` (the median rise of a stroke over the
   ring before it, 8 strokes at 4 per second); `strongest pair off simple ratio` (how far, in
   %, the two strongest partials lie from the nearest ratio p/q with p, q up to 6); `second
   partial` (over the lowest); `partial at Rx` (the strongest partial within 4 % of R times the
   fundamental, in dB re it); `strikes` and `strike span` (rises of 6 dB or more, 50 ms apart,
   in the first 3 s).

Every sound meets every rule of its class. A rule that one did not meet yet would be listed,
with its figures, in `tests/host/knownsoundfailures.txt`.

Velocity is a 60 dB level curve and leaves the timbre alone (velocity 64 plays about 30 dB
down). The pictures show 0–24 kHz of the strike at the sound's reference note; the FLACs are
that strike (mono: both channels are the same).

HEAD
  group=""
  for source in presets/*/*.txt; do
    g=$(basename "$(dirname "$source")")
    short=$(basename "$source" .txt)
    name="$g - $short"
    s=$(slug "$name")
    if [ "$g" != "$group" ]; then
      group=$g
      printf '## %s\n\n' "$group"
    fi
    ref=$(field "$source" "reference note")
    range=$(field "$source" "range")
    low=${range%-*} high=${range#*-}

    "$check" -w "$scratch/strike.flac" "$source"
    seconds=$(sox --i -D "$scratch/strike.flac")
    if awk -v s="$seconds" -v l="$longest" 'BEGIN { exit !(s > l) }'; then
      sox -q "$scratch/strike.flac" -b 16 "$out/$s.flac" remix 1 trim 0 "$longest" fade t 0 "$longest" 0.5
    else
      sox -q "$scratch/strike.flac" -b 16 "$out/$s.flac" remix 1
    fi
    sox -q "$out/$s.flac" -n spectrogram -x 400 -y 129 -z 100 -t "$name" -o "$out/$s.png"

    printf '### %s\n\n%s\n\n' "$name" "$(sed -n '1s/^# *//p' "$source")"
    printf 'Class **%s** · reference note %s (%s) · range %s–%s (%s–%s)\n\n' \
      "$(field "$source" class)" "$ref" "$(noteName "$ref")" "$low" "$high" \
      "$(noteName "$low")" "$(noteName "$high")"
    signatures=$(sed -n 's/^signature: *//p' "$source" | paste -sd ';' | sed 's/;/; /g')
    [ -z "$signatures" ] || printf 'Signature: %s\n\n' "$signatures"
    printf '| note | T60 | centroid | < 500 Hz | 3–15 kHz | loudness |\n|---|---|---|---|---|---|\n'
    sed -n 's/^at \([0-9]*\): T60 \([^ ]*\) s, centroid \([^ ]*\) Hz, below 500 Hz \([^ ]*\) %, 3-15 kHz \([^ ]*\) %, loudness \([^ ]*\) LUFS$/| \1 | \2 s | \3 Hz | \4 % | \5 % | \6 LUFS |/p' "$source"
    printf '\n![%s](presets/%s.png)\n\n[FLAC](presets/%s.flac), %.1f s\n\n' "$name" "$s" "$s" \
      "$(sox --i -D "$out/$s.flac")"
  done
} >"$scratch/presets.md"
mv "$scratch/presets.md" docs/presets.md

"$demo" -o "$scratch/demo.flac" >/dev/null
sox -q "$scratch/demo.flac" -n remix 1 spectrogram -x 900 -y 257 -z 100 \
  -t "Vantrel demo: a phrase across ten factory presets" -o docs/demo.png
echo "Wrote docs/presets.md, $(ls "$out" | wc -l) files in $out and docs/demo.png"
