#!/usr/bin/env bash
# clang-format-14 (with the tree's .clang-format) over the C++ the repository holds.
#   scripts/format.sh          prints each file whose layout differs and fails if there is one
#   scripts/format.sh --fix    rewrites those files in place
# Left out: the golden render's numbers, which a test writes as it prints them.
set -euo pipefail
cd "$(dirname "$0")/.."
mode=${1:-check}
case "$mode" in
  check | --fix) ;;
  *) echo "usage: $0 [--fix]" >&2; exit 2 ;;
esac
ours() { # the C++ the repository holds; outside a clone, the tree's own folders
  if git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
    git ls-files -- '*.cpp' '*.hpp' '*.h' '*.cpp.in' '*.hpp.in'
  else
    find bench cmake common source tests tools -type f \( -name '*.cpp' -o -name '*.hpp' \
      -o -name '*.h' -o -name '*.cpp.in' -o -name '*.hpp.in' \) | sort
  fi
}
mapfile -t files < <(ours | grep -v -x 'tests/source/dsp/golden_render.inc')
[ ${#files[@]} -gt 0 ] || { echo "format: no files"; exit 1; }
if [ "$mode" = --fix ]; then
  for f in "${files[@]}"; do
    clang-format-14 --style=file --assume-filename="${f%.in}" < "$f" > "$f.formatted"
    if cmp -s "$f.formatted" "$f"; then rm "$f.formatted"; else mv "$f.formatted" "$f"; fi
  done
  echo "format: ${#files[@]} files rewritten where they differed"
  exit 0
fi
bad=0
for f in "${files[@]}"; do
  # The .in templates are C++ with placeholders: formatted as the file they become.
  if ! clang-format-14 --style=file --assume-filename="${f%.in}" < "$f" | cmp -s - "$f"; then
    echo "format: $f differs from .clang-format (scripts/format.sh --fix rewrites it)"
    bad=1
  fi
done
[ "$bad" -eq 0 ] || exit 1
echo "format: ${#files[@]} files, as .clang-format lays them out"
