# Sourced by wine-run.sh and wine-x11-run.sh once `prefix` is set: finds wine and the wine
# server, points wine at the prefix, and carries out --stop.

find_tool() { # name, fallback path
  command -v "$1" 2>/dev/null || { [ -x "$2" ] && echo "$2"; } || true
}
wine=$(find_tool wine64 /usr/lib/wine/wine64)
[ -n "$wine" ] || wine=$(find_tool wine /usr/bin/wine)
# Debian's wineserver script adds -p0, which would end the server with every program.
server=$(find_tool /usr/lib/wine/wineserver64 "")
[ -n "$server" ] || server=$(find_tool wineserver /usr/lib/wine/wineserver)
if [ -z "$wine" ] || [ -z "$server" ]; then
  echo "$0: wine not found (Debian: apt-get install wine64)" >&2
  exit 127
fi

mkdir -p "$prefix/home"
export WINEPREFIX="$prefix" WINEARCH=win64 WINEDEBUG=-all HOME="$prefix/home"
# wine names Unix files in the locale's character set: under C or POSIX a file name beyond
# ASCII cannot be made at all. Debian always has C.UTF-8.
case "$(locale charmap 2>/dev/null)" in
  UTF-8) ;;
  *) export LC_ALL=C.UTF-8 ;;
esac
# No Mono or Gecko installer, no desktop menu entries.
export WINEDLLOVERRIDES="mscoree=;mshtml=;winemenubuilder.exe=d"

if [ "$1" = "--stop" ]; then
  "$server" -k >/dev/null 2>&1 || true
  exit 0
fi
