#!/bin/sh
# Runs a Windows program of the cross build under wine:  wine-run.sh PREFIX PROGRAM [ARGS...]
#                                       stops the prefix's wine:  wine-run.sh PREFIX --stop
# PREFIX is a wine prefix inside the build tree, so no ~/.wine is made (HOME points into it
# too, so wine writes nothing into the user's home). Before the first program, the wine server
# and wine's background services are started with their output sent to /dev/null: those
# services keep the stdout and stderr of the process that started them, and a caller reading
# the first program's output through a pipe would otherwise never see the pipe close.
set -e
if [ $# -lt 2 ]; then
  echo "usage: $0 PREFIX PROGRAM [ARGS...] | $0 PREFIX --stop" >&2
  exit 2
fi
prefix=$1
shift

. "$(dirname "$0")/wine-env.sh"
# No window system.
unset DISPLAY WAYLAND_DISPLAY XDG_CONFIG_HOME XDG_DATA_HOME

# One starter at a time: tests run in parallel. The lock's descriptor is closed for the server
# and services, or they would hold the lock as long as they live.
(
  flock 9
  if ! "$server" -k0 >/dev/null 2>&1; then
    # Stays up a minute after the last program, so a test run starts wine only once.
    "$server" -p60 </dev/null >/dev/null 2>&1 9>&-
    "$wine" wineboot.exe </dev/null >/dev/null 2>&1 9>&-
  fi
) 9>"$prefix/.start-lock"
exec "$wine" "$@"
