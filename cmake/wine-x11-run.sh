#!/bin/sh
# Runs a Windows program of the cross build under wine on an X server of its own:
#   wine-x11-run.sh PREFIX PROGRAM [ARGS...]
# Wine's Direct2D draws through OpenGL, which needs a display (Xvfb with Mesa's software
# renderer); without one it fails with 0x887a0004. Wine's desktop keeps the display it was
# started with, so these programs have a prefix of their own and run one at a time, each with
# a fresh X server (Xvfb picks a free display number itself) and wine server.
set -e
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...]" >&2
  exit 2
fi
prefix=$1
shift
wine=$(command -v wine64 2>/dev/null || command -v wine 2>/dev/null || true)
server=$(command -v wineserver 2>/dev/null || echo /usr/lib/wine/wineserver)
if [ -z "$wine" ] || ! command -v Xvfb >/dev/null 2>&1; then
  echo "$0: wine or Xvfb not found (Debian: apt-get install wine64 xvfb)" >&2
  exit 127
fi
mkdir -p "$prefix/home"
exec 9>"$prefix/.x11-lock"
flock 9

displayfile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$displayfile" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -f "$displayfile"' EXIT
for _ in $(seq 100); do
  [ -s "$displayfile" ] && break
  sleep 0.1
done
if [ ! -s "$displayfile" ]; then
  echo "$0: Xvfb did not start" >&2
  exit 1
fi

export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$prefix/home"
export DISPLAY=":$(cat "$displayfile")"
# No Mono or Gecko installer, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"
"$server" -k >/dev/null 2>&1 || true
"$wine" wineboot.exe </dev/null >/dev/null 2>&1
status=0
"$wine" "$@" || status=$?
"$server" -k >/dev/null 2>&1 || true
exit $status
