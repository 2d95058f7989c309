#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Vantrel.clap in Qtractor, headless: a session with the instrument on a MIDI track and a clip
# of notes, opened, played through JACK's dummy driver and recorded, saved, then opened from
# what it saved and played and saved again. The state must come back byte for byte, the values
# unchanged, and both takes must sound like the render tool's.
#   qtractortest.sh <Vantrel.clap> <scratch dir> <render tool> <Vantrel.vst3> <sequencer stand-in>
# Qtractor's MIDI engine wants the ALSA sequencer, which containers and CI lack; the stand-in
# (noseq.c) answers its calls. A MIDI track's plug-ins get the clip's notes from Qtractor
# itself, not through the sequencer, so what is tested is what a user hears.
set -euo pipefail
clap=$1 scratch=$2 render=$3 vst3=$4 noseq=$5
here=$(cd "$(dirname "$0")" && pwd)
for tool in qtractor jackd jack_lsp jack_rec jack_transport jack_showtime python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "$tool is not installed; skipping"
    exit 77
  fi
done
helper=$here/qtrsession.py

rm -rf "$scratch"
mkdir -p "$scratch/home/.clap" "$scratch/run" "$scratch/session"
chmod 700 "$scratch/run"
cp "$clap" "$scratch/home/.clap/Vantrel.clap"
# Qtractor's messages to a file, which says when a session is open; no auto-save beside it.
mkdir -p "$scratch/home/.config/rncbc.org"
printf '[AutoSave]\nEnabled=false\n\n[Options]\nLogging\\MessagesLog=true\nLogging\\MessagesLogPath=%s\n' \
  "$scratch/messages.log" >"$scratch/home/.config/rncbc.org/Qtractor.conf"
export HOME=$scratch/home XDG_RUNTIME_DIR=$scratch/run QT_QPA_PLATFORM=offscreen
unset DISPLAY WAYLAND_DISPLAY
# A JACK server of the test's own, so that nothing else on the machine is heard or disturbed.
export JACK_DEFAULT_SERVER=vantrel-qtractor-$$
export JACK_NO_AUDIO_RESERVATION=1

pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  sleep 0.5
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT

# Wait up to $1 tenths of a second for the command after it to succeed.
waitFor() {
  local tries=$1
  shift
  while ! "$@" >/dev/null 2>&1; do
    tries=$((tries - 1))
    [ "$tries" -gt 0 ] || return 1
    sleep 0.1
  done
}

jackd --no-realtime -d dummy -r 48000 -p 512 >"$scratch/jackd.log" 2>&1 &
pids+=($!)
waitFor 100 jack_lsp || { cat "$scratch/jackd.log"; echo "FAIL: JACK's dummy driver did not start"; exit 1; }

# The state: the crash cymbal, as the VST 3 face saves it (the faces share the blob). The
# reference take: the same clip and state through the render tool.
"$render" --plugin "$vst3" -P "Cymbals - Crash" --note 60 -w "$scratch/crash.state" -o "$scratch/unused.wav" -q
session=$scratch/session/vantrel.qtr
sed "s#@DIR@#$scratch/session#" "$here/session.qtr.in" >"$scratch/session.in"
python3 "$helper" write "$scratch/session.in" "$HOME/.clap/Vantrel.clap" "$scratch/crash.state" \
  "$scratch/session/notes.mid" "$session"
"$render" --plugin "$vst3" -l "$scratch/crash.state" -o "$scratch/reference.wav" -q "$scratch/session/notes.mid"
reference=$(python3 "$helper" peak "$scratch/reference.wav")

# What the scanner Qtractor runs before it loads a plug-in says of it.
scanner=
for candidate in "$(dirname "$(command -v qtractor)")"/../lib/*/qtractor/qtractor_plugin_scan; do
  [ -x "$candidate" ] && scanner=$candidate
done
[ -n "$scanner" ] || { echo "FAIL: Qtractor's plug-in scanner is not beside it"; exit 1; }
scan=$(echo "CLAP:$HOME/.clap/Vantrel.clap" | timeout 30 "$scanner" 2>&1 || true)
echo "scan: $scan"
grep -q "^CLAP|Vantrel|0:2|1:0|449:0|GUI,EXT,RT|$HOME/.clap/Vantrel.clap|0|" <<<"$scan" ||
  { echo "FAIL: the scanner does not list Vantrel as an instrument with 449 parameters"; exit 1; }

for phase in 1 2; do
  LD_PRELOAD=$noseq qtractor "$session" >"$scratch/qtractor-$phase.log" 2>&1 &
  qtractor=$!
  pids+=("$qtractor")
  waitFor 300 grep -q "Open session: \"$session\"" "$scratch/messages.log" &&
    waitFor 100 sh -c 'jack_lsp | grep -qx "Qtractor:Master/out_2"' ||
    { cat "$scratch/qtractor-$phase.log" "$scratch/messages.log"; echo "FAIL: phase $phase: Qtractor did not open the session"; exit 1; }
  # Qtractor follows JACK's transport: from a stop at the start (one command a call: given
  # together, the client may leave before the server has taken them), roll with the recorder
  # listening.
  echo stop | jack_transport >/dev/null 2>&1
  echo 'locate 0' | jack_transport >/dev/null 2>&1
  waitFor 50 sh -c 'timeout 0.1 jack_showtime 2>/dev/null | grep -q "frame = 0 .*Stopped"' ||
    { echo "FAIL: phase $phase: JACK's transport did not stop at the start"; exit 1; }
  jack_rec -f "$scratch/take-$phase.wav" -d 4 Qtractor:Master/out_1 Qtractor:Master/out_2 \
    >"$scratch/jack_rec-$phase.log" 2>&1 &
  recorder=$!
  pids+=("$recorder")
  sleep 0.3
  echo play | jack_transport >/dev/null 2>&1
  wait "$recorder" || { cat "$scratch/jack_rec-$phase.log"; echo "FAIL: phase $phase: no take"; exit 1; }
  echo stop | jack_transport >/dev/null 2>&1
  # SIGUSR1 asks Qtractor to save the session where it came from.
  cp "$session" "$scratch/opened-$phase.qtr"
  kill -USR1 "$qtractor"
  waitFor 200 sh -c "! cmp -s '$session' '$scratch/opened-$phase.qtr'" ||
    { echo "FAIL: phase $phase: Qtractor did not save the session"; exit 1; }
  sleep 0.5
  kill "$qtractor"
  waitFor 100 sh -c "! kill -0 $qtractor" || { echo "FAIL: phase $phase: Qtractor did not quit"; exit 1; }
  cp "$session" "$scratch/saved-$phase.qtr"

  read -r peak differ onset < <(python3 "$helper" take "$scratch/take-$phase.wav")
  echo "phase $phase: take peak $peak dBFS (render tool $reference), channels differ by $differ, first sound at $onset s"
  # The clip starts half a second into the session; the recorder starts before the transport.
  awk -v p="$peak" -v r="$reference" 'BEGIN { exit !(p - r < 2.5 && r - p < 2.5) }' ||
    { echo "FAIL: phase $phase: the take's peak is not the render's"; exit 1; }
  awk -v d="$differ" 'BEGIN { exit !(d == 0) }' || { echo "FAIL: phase $phase: the channels differ"; exit 1; }
  awk -v o="$onset" 'BEGIN { exit !(o >= 0.5 && o < 1.5) }' ||
    { echo "FAIL: phase $phase: the first sound is not where the clip starts"; exit 1; }

  python3 "$helper" state "$session" "$scratch/saved-$phase.state"
  cmp "$scratch/crash.state" "$scratch/saved-$phase.state" ||
    { echo "FAIL: phase $phase: the saved state is not the one opened"; exit 1; }
  python3 "$helper" params "$session" >"$scratch/params-$phase.tsv"
  [ "$(wc -l <"$scratch/params-$phase.tsv")" -eq 449 ] ||
    { echo "FAIL: phase $phase: not 449 saved values"; exit 1; }
done
diff "$scratch/params-1.tsv" "$scratch/params-2.tsv" ||
  { echo "FAIL: the values saved after reloading are not those saved before"; exit 1; }
echo PASS
