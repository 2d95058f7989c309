#!/bin/sh
# Runs a Windows program of the cross build under wine on an X server of its own:
#   wine-x11-run.sh PREFIX PROGRAM [ARGS...]    stops the prefix's wine:  wine-x11-run.sh PREFIX --stop
# Wine's Direct2D draws through OpenGL, which needs a display (Xvfb with Mesa's software
# renderer); without one it fails with 0x887a0004. Wine's desktop keeps the display it was
# started with, so these programs have a prefix of their own. They run one at a time (tests
# that move the pointer would disturb each other) on one Xvfb, which picks a free display
# number itself; the wine server stays 20 s after the last program, and the X server is
# stopped when the wine server has gone.
set -e
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...] | $0 PREFIX --stop" >&2
  exit 2
fi
prefix=$1
shift
. "$(dirname "$0")/wine-env.sh"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "$0: Xvfb not found (Debian: apt-get install xvfb)" >&2
  exit 127
fi

exec 9>"$prefix/.x11-lock"
flock 9
state="$prefix/.x11-display"
is_xvfb() { [ -n "$1" ] && [ "$(cat "/proc/$1/comm" 2>/dev/null)" = Xvfb ]; }
display=""
xvfb=""
if [ -f "$state" ]; then
  read -r display xvfb <"$state" || true
  if ! is_xvfb "$xvfb" || ! "$server" -k0 >/dev/null 2>&1; then
    if is_xvfb "$xvfb"; then kill "$xvfb" 2>/dev/null || true; fi
    display=""
  fi
fi
if [ -z "$display" ]; then
  "$server" -k >/dev/null 2>&1 || true # a wine server left on an X server that has gone
  displayfile=$(mktemp)
  Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 \
    3>"$displayfile" </dev/null >/dev/null 2>&1 9>&- &
  xvfb=$!
  for _ in $(seq 100); do
    [ -s "$displayfile" ] && break
    sleep 0.1
  done
  display=":$(cat "$displayfile")"
  rm -f "$displayfile"
  if [ "$display" = ":" ]; then
    kill "$xvfb" 2>/dev/null || true
    echo "$0: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY="$display"
  "$server" -p20 </dev/null >/dev/null 2>&1 9>&-
  "$wine" wineboot.exe </dev/null >/dev/null 2>&1 9>&-
  (
    "$server" -w
    if is_xvfb "$xvfb"; then kill "$xvfb"; fi
  ) </dev/null >/dev/null 2>&1 9>&- &
  echo "$display $xvfb" >"$state"
fi
export DISPLAY="$display"
status=0
"$wine" "$@" || status=$?
exit $status
