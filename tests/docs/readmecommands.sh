#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every line of the README's sh blocks that does not build or install, as a user would
# type it, with the build's tools first on the PATH, in a scratch folder and HOME:
#   tests/docs/readmecommands.sh README.md BUILD SCRATCH
# Lines that build or install (./run.sh, cmake, sudo, ./install.sh, apt, tar, git) and
# comments are left out; every other line must succeed.
set -uo pipefail
readme=$1
build=$(cd "$2" && pwd)
scratch=$3
rm -rf "$scratch"
mkdir -p "$scratch/home"
tools=$build/tools/render:$build/tools/measure:$build/tools/preset:$build/tools/demo:$build/tools/snapshot
run=0
bad=0
inBlock=0
while IFS= read -r line; do
  case $line in
    '```sh') inBlock=1; continue ;;
    '```'*) inBlock=0; continue ;;
  esac
  [ "$inBlock" -eq 1 ] || continue
  command=${line%%#*}
  case $command in
    '' | ' '* | ./run.sh* | cmake* | sudo* | ./install.sh* | apt* | tar* | git*) continue ;;
  esac
  run=$((run + 1))
  if (cd "$scratch" && HOME=$scratch/home PATH=$tools:$PATH AppData=/nonexistent-vantrel-style \
        sh -c "$command") >"$scratch/out.txt" 2>&1; then
    echo "ok: $command"
  else
    bad=$((bad + 1))
    echo "FAILED: $command"
    sed 's/^/    /' "$scratch/out.txt" | tail -10
  fi
done <"$readme"
echo "$run README commands run, $bad failed"
[ "$run" -gt 0 ] && [ "$bad" -eq 0 ]
