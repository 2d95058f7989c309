#!/usr/bin/env bash
# clang-tidy-14 (with the tree's .clang-tidy) over our own sources as a build compiles them,
# from its compile_commands.json, in parallel. Prints the findings and fails on any.
#   scripts/tidy.sh BUILD                every file of ours that BUILD compiles
#   scripts/tidy.sh BUILD LINUX_BUILD    for the Windows cross build: only what LINUX_BUILD's check
#                                      leaves out, the files Windows alone compiles and those with
#                                      a Windows branch of their own
# JOBS=n runs n at a time.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=$1
linux=${2:-}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

filesOf() { # build dir: our translation units in it, generated ones and the SDK's left out
  sed -n 's/^ *"file": "\(.*\)",\{0,1\}$/\1/p' "$1/compile_commands.json" \
    | grep -E "^$root/(common|source|tools|tests|bench|cmake)/" | sort -u
}

files=$(filesOf "$build")
extra=()
if [ -n "$linux" ]; then
  both=$(comm -12 <(echo "$files") <(filesOf "$linux"))
  only=$(comm -23 <(echo "$files") <(filesOf "$linux"))
  branched=$(echo "$both" | xargs -r grep -l '_WIN32' || true)
  files=$(printf '%s\n%s\n' "$only" "$branched" | grep . | sort -u || true)
  # clang finds the cross compiler's target from its name, but not its C++ library: the
  # compiler's own C++ include folders, as it lists them.
  cxx=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$build/CMakeCache.txt")
  while read -r dir; do extra+=("--extra-arg=-isystem$dir"); done < <(
    "$cxx" -E -v -x c++ /dev/null 2>&1 | sed -n '/#include <...> search starts here:/,/End of search list./p' \
      | grep '/c++' | sed 's/^ *//')
fi
count=$(echo "$files" | grep -c . || true)
[ "$count" -gt 0 ] || { echo "tidy: no files of ours in $build/compile_commands.json"; exit 1; }

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
echo "$files" | xargs -P "$jobs" -n 1 clang-tidy-14 -p "$build" --quiet --use-color=false \
  "--header-filter=^$root/(common|source|tools|tests|bench)/" "${extra[@]}" > "$log" 2>&1 \
  || status=$?
# Each file's count of the warnings it suppressed in other people's code is noise.
grep -v -E '^[0-9]+ warnings? (and [0-9]+ errors? )?generated\.$|^Suppressed [0-9]+ warnings|^Use -header-filter=|^[0-9]+ warnings? treated as errors$' "$log" || true
if [ "$status" -ne 0 ]; then
  echo "tidy: findings in $build (above)"
  exit 1
fi
echo "tidy: $count files of $build, no findings"
