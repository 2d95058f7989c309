#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The LV2 bundle in jalv on a JACK server of the test's own (the dummy driver, a server name of
# its own so parallel runs never meet): a JACK client of the test plays notes into it and
# records what it plays.
#   jalvtest.sh console <bundle> <probe> <scratch dir>
#                       jalv headless: the notes sound, the same on both outputs
#   jalvtest.sh gtk <bundle> <probe> <scratch dir> <xdrag>
#                       jalv's Gtk host shows the editor through suil on an X server of the
#                       test's own; a drag down "Output [dB]" silences what the notes play
set -euo pipefail
mode=$1 bundle=$2 probe=$3 scratch=$4 xdrag=${5:-}
host=jalv
[ "$mode" = gtk ] && host=jalv.gtk3
for tool in jackd jack_wait "$host"; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipping"; exit 77; }
done
if [ "$mode" = gtk ]; then
  command -v Xvfb >/dev/null || { echo "Xvfb is not installed; skipping"; exit 77; }
fi

rm -rf "$scratch"
mkdir -p "$scratch/lv2" "$scratch/home"
ln -s "$(cd "$bundle" && pwd)" "$scratch/lv2/Vantrel.lv2"
export LV2_PATH=$scratch/lv2 HOME=$scratch/home AppData=$scratch/home
unset DISPLAY WAYLAND_DISPLAY
export JACK_DEFAULT_SERVER="vantrel-$$-$RANDOM"
export JACK_NO_AUDIO_RESERVATION=1

pids=()
# The clients first, the servers last.
cleanup() {
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
}
trap cleanup EXIT

if [ "$mode" = gtk ]; then
  # Xvfb picks a free display and writes its number once it accepts connections.
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$scratch/display" >/dev/null 2>&1 &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  [ -s "$scratch/display" ] || { echo "FAIL: Xvfb did not start"; exit 1; }
  export DISPLAY=:$(cat "$scratch/display")
fi

jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 1024 >"$scratch/jackd.log" 2>&1 &
pids+=($!)
jack_wait -w -t 20 >/dev/null || { cat "$scratch/jackd.log"; echo "FAIL: no JACK server"; exit 1; }

# jalv reads commands from its standard input: keep it open until the end.
mkfifo "$scratch/commands"
sleep 600 >"$scratch/commands" &
pids+=($!)
"$host" -x -n vantrel urn:mirelo:vantrel <"$scratch/commands" >"$scratch/jalv.log" 2>&1 &
jalv=$!
pids+=($jalv)

status=0
if [ "$mode" = gtk ]; then
  # The editor is there before any sound is asked of it.
  "$xdrag" 1082 740 0 0 0 >/dev/null || { echo "FAIL: the editor did not open"; status=1; }
  if [ $status -eq 0 ]; then
    "$probe" vantrel 4 3 &
    probe=$!
    sleep 1.5
    # 300 pixels down the output knob take it to its bottom: silence.
    "$xdrag" 1082 740 140 60 -300 || status=1
    wait $probe || status=$?
  fi
else
  "$probe" vantrel 3 || status=$?
fi
kill -0 "$jalv" 2>/dev/null || { echo "FAIL: $host exited"; status=1; }
grep -iE 'error|fail|warn' "$scratch/jalv.log" | head -20 || true
exit $status
