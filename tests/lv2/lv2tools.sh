#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The built LV2 bundle through Debian's own LV2 tools, in a scratch LV2_PATH.
#   lv2tools.sh validate <bundle>   lv2_validate finds no error in any of its Turtle files
#   lv2tools.sh info <bundle> <scratch dir>
#                                   lv2info lists the instrument with 449 control inputs, one
#                                   atom (MIDI) input, two audio outputs and one atom (notify)
#                                   output
set -euo pipefail
mode=$1 bundle=$2
for tool in lv2_validate sord_validate lv2info; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed; skipping"; exit 77; }
done

case $mode in
  validate)
    files=("$bundle"/manifest.ttl "$bundle"/vantrel*.ttl "$bundle"/presets/*.ttl)
    [ "${#files[@]}" -ge 4 ] || { echo "FAIL: too few Turtle files in $bundle"; exit 1; }
    output=$(lv2_validate "${files[@]}" 2>&1) && status=0 || status=$?
    echo "$output" | cut -c1-200 | grep -v '^ *[A-Za-z0-9+/=]\{120,\}$' | head -50
    if [ "$status" -ne 0 ] || grep -q '^error' <<<"$output" || ! grep -q 'Found 0 errors' <<<"$output"; then
      echo "FAIL: lv2_validate reports errors (exit $status)"
      exit 1
    fi
    warnings=$(grep -c '^warning' <<<"$output" || true)
    echo "PASS: ${#files[@]} files, no errors, $warnings warnings"
    ;;
  info)
    scratch=$3
    rm -rf "$scratch"
    mkdir -p "$scratch"
    ln -s "$(cd "$bundle" && pwd)" "$scratch/Vantrel.lv2"
    output=$(LV2_PATH=$scratch lv2info urn:mirelo:vantrel 2>&1)
    # One line per port: its kind and direction, from the types lv2info lists (in any order).
    counts=$(awk '
      function flush() { if (port) print kind " " dir; port = 0; kind = "other"; dir = "?" }
      /^\tPort [0-9]+:/ { flush(); port = 1; next }
      /#ControlPort/ { kind = "control" }
      /#AudioPort/ { kind = "audio" }
      /#AtomPort/ { kind = "atom" }
      /lv2core#InputPort/ { dir = "input" }
      /lv2core#OutputPort/ { dir = "output" }
      END { flush() }' <<<"$output" | sort | uniq -c)
    echo "$counts"
    want() { # count, kind and direction
      local n
      n=$(awk -v k="$2" '$2 " " $3 == k { print $1 }' <<<"$counts")
      [ "${n:-0}" -eq "$1" ] || { echo "FAIL: $1 ports of kind $2 wanted, ${n:-0} listed"; exit 1; }
    }
    want 449 "control input"
    want 1 "atom input"
    want 2 "audio output"
    want 1 "atom output"
    total=$(grep -c . <<<"$(awk '/^\tPort [0-9]+:/' <<<"$output")")
    [ "$total" -eq 453 ] || { echo "FAIL: $total ports listed"; exit 1; }
    grep -q 'Name: *Vantrel' <<<"$output" || { echo "FAIL: no name"; exit 1; }
    if [ -f "$bundle/vantrel_ui.ttl" ]; then
      grep -q 'urn:mirelo:vantrel#ui' <<<"$output" || { echo "FAIL: no UI listed"; exit 1; }
    fi
    echo PASS
    ;;
  *)
    echo "unknown mode $mode" >&2
    exit 2
    ;;
esac
