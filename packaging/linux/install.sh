#!/bin/sh
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs Vantrel from this folder for the current user, where Linux hosts look:
#   the plug-in      ~/.vst3/Vantrel.vst3
#   the presets      ~/.vst3/presets/Mirelo/Vantrel/
#   the LV2 plug-in  ~/.lv2/Vantrel.lv2 (with its presets)
#   the CLAP plug-in ~/.clap/Vantrel.clap (its presets inside)
#   the tools        ~/.local/bin/ (manual pages in ~/.local/share/man/man1/)
#   ./install.sh              install, replacing an earlier install
#   ./install.sh --uninstall  remove exactly what an install put down
# Nothing changes until every folder and file involved is known to be writable. Each file is
# recorded with its SHA-256 in ~/.local/share/vantrel/installed-files before it is written, so
# an install cut short leaves nothing unrecorded. A file whose content is no longer what was
# installed (a preset a host saved under a factory name) is the user's: neither an install nor
# --uninstall touches it, and both name it; one already there with the content of Vantrel's own
# counts as installed. The record is one path a line, so a HOME whose path holds a line break
# is refused.
set -eu

die() {
  printf 'install.sh: %s\n' "$*" >&2
  exit 1
}
unchanged() { die "$*; nothing was changed"; }
usage() {
  printf '%s\n' "usage: $0 [--uninstall]" >&2
  exit 2
}

case $# in
  0) mode=install ;;
  1) [ "$1" = --uninstall ] || usage; mode=uninstall ;;
  *) usage ;;
esac
nl='
'
[ -n "${HOME:-}" ] || die "HOME is not set"
case $HOME in
  *"$nl"*) unchanged "HOME holds a line break, and the record of installed files is one path a line" ;;
  /*) ;;
  *) unchanged "HOME ($HOME) is not an absolute path" ;;
esac
[ -d "$HOME" ] || unchanged "HOME ($HOME) is not a folder"
command -v sha256sum >/dev/null 2>&1 || unchanged "sha256sum not found (coreutils)"
case $0 in
  */*) here=${0%/*} ;;
  *) here=. ;;
esac
vst3=$HOME/.vst3
presets=$vst3/presets/Mirelo/Vantrel
lv2=$HOME/.lv2
clap=$HOME/.clap
bin=$HOME/.local/bin
man1=$HOME/.local/share/man/man1
store=$HOME/.local/share/vantrel
record=$store/installed-files
header='# Vantrel install.sh record 1: "f SHA-256 PATH" a file put down, "t PATH" its copy on the way, "d PATH" a folder made'

work=$(mktemp -d "${TMPDIR:-/tmp}/vantrel-install.XXXXXX") || unchanged "cannot make a scratch folder"
inflight=
cleanup() {
  [ -z "$inflight" ] || rm -f "$inflight"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# --- the record ------------------------------------------------------------------------------

# Splits an entry into $kind, $esum and $path; fails on a line this script does not write.
parse() { # entry
  esum=
  case $1 in
    "f "*)
      kind=f
      esum=${1#f }
      path=${esum#* }
      esum=${esum%% *}
      [ ${#esum} -eq 64 ] && [ "$path" != "${1#f }" ] || return 1
      case $esum in *[!0-9a-f]*) return 1 ;; esac
      ;;
    "t "*) kind=t path=${1#t } ;;
    "d "*) kind=d path=${1#d } ;;
    *) return 1 ;;
  esac
  case $path in "$HOME"/*) ;; *) return 1 ;; esac
  case /${path#"$HOME"/}/ in */../*) return 1 ;; esac
}

# Copies the record's entries into $work/old after checking every one. A last line without
# its line break is an entry cut short, written before the file it names, and is left out.
read_record() {
  : >"$work/old"
  [ -e "$record" ] || [ -L "$record" ] || return 0
  [ -f "$record" ] && [ -r "$record" ] || unchanged "cannot read $record"
  {
    IFS= read -r first || first=
    [ "$first" = "$header" ] || unchanged "$record is not a record this install.sh wrote"
    n=1
    while IFS= read -r e; do
      n=$((n + 1))
      parse "$e" || unchanged "$record, line $n, is damaged"
      printf '%s\n' "$e" >>"$work/old"
    done
  } <"$record"
}

note() { # entry
  printf '%s\n' "$1" >>"$record" || die "cannot write $record"
}

# $sum: the SHA-256 of a file; fails when it cannot be read.
sum_of() { # file
  sum=$(sha256sum 2>/dev/null <"$1") || return 1
  sum=${sum%% *}
}

# What is at PATH: absent, same (NEW's content), ours (as the entries in $entries record it),
# changed (recorded with other content), foreign (not recorded), symlink, folder, other (not a
# plain file) or unreadable.
entries=$work/old
state_of() { # path [new sum]
  if [ -L "$1" ]; then
    state=symlink
  elif [ -d "$1" ]; then
    state=folder
  elif [ ! -e "$1" ]; then
    state=absent
  elif [ ! -f "$1" ]; then
    state=other
  elif ! sum_of "$1"; then
    state=unreadable
  elif [ "$sum" = "${2:-}" ]; then
    state=same
  elif LC_ALL=C grep -Fxq -e "f $sum $1" "$entries"; then
    state=ours
  else
    state=foreign
    while IFS= read -r entry; do
      case $entry in "f "*) ;; *) continue ;; esac
      if [ "${entry#f * }" = "$1" ]; then
        state=changed
        break
      fi
    done <"$entries"
  fi
}

files() { # count
  if [ "$1" -eq 1 ]; then echo "the file"; else echo "the $1 files"; fi
}

why() { # state
  case $1 in
    changed) echo "changed since it was installed" ;;
    foreign) echo "not put there by install.sh" ;;
    symlink) echo "a link" ;;
    unreadable) echo "cannot be read" ;;
    *) echo "not a plain file" ;;
  esac
}

# PATH can be written or removed: its nearest existing folder takes new files.
check_writable() { # path
  d=${1%/*}
  while [ -n "$d" ] && [ ! -e "$d" ] && [ ! -L "$d" ]; do d=${d%/*}; done
  [ -n "$d" ] || d=/
  [ -d "$d" ] || unchanged "$d is in the way: Vantrel needs a folder there, and it is not one"
  [ -w "$d" ] && [ -x "$d" ] || unchanged "cannot write in $d"
}

# Each path the record names once, in record order: lines "KIND PATH".
recorded_paths() {
  : >"$work/paths"
  while IFS= read -r e; do
    parse "$e"
    [ "$kind" = d ] || LC_ALL=C grep -Fxq -e "$kind $path" "$work/paths" ||
      printf '%s %s\n' "$kind" "$path" >>"$work/paths"
  done <"$work/old"
}

# Removes the folders the record says were made that are now empty, deepest first.
remove_empty_folders() {
  while IFS= read -r e; do
    parse "$e"
    [ "$kind" != d ] || printf '%s\n' "$path"
  done <"$work/old" | LC_ALL=C awk '{ print length($0) " " $0 }' | LC_ALL=C sort -rn |
    while IFS= read -r d; do
      d=${d#* }
      [ -L "$d" ] || [ ! -d "$d" ] || rmdir "$d" 2>/dev/null || true
    done
}

# Rewrites the record with one entry per path still there: a file by the entry of its present
# content, or by its first entry once it was changed.
compact() {
  entries=$record
  : >"$work/kept"
  {
    printf '%s\n' "$header"
    {
      IFS= read -r e || true
      while IFS= read -r e; do
        parse "$e" || continue
        ! LC_ALL=C grep -Fxq -e "$kind $path" "$work/kept" || continue
        case $kind in
          d) [ -d "$path" ] && [ ! -L "$path" ] || continue ;;
          t) [ -e "$path" ] || [ -L "$path" ] || continue ;;
          f)
            [ -e "$path" ] || [ -L "$path" ] || continue
            state_of "$path"
            if [ "$state" = ours ]; then e="f $sum $path"; fi
            ;;
        esac
        printf '%s\n' "$e"
        printf '%s %s\n' "$kind" "$path" >>"$work/kept"
      done
    } <"$record"
  } >"$record.new" && mv -f "$record.new" "$record"
}

read_record

# --- uninstall -------------------------------------------------------------------------------

if [ "$mode" = uninstall ]; then
  if [ ! -e "$record" ]; then
    printf '%s\n' "install.sh: nothing to remove (no $record)"
    exit 0
  fi
  recorded_paths
  check_writable "$record"
  : >"$work/remove"
  : >"$work/notes"
  left=0
  while IFS= read -r e; do
    kind=${e%% *} path=${e#? }
    if [ "$kind" = t ]; then
      [ -f "$path" ] && [ ! -L "$path" ] || continue
    else
      state_of "$path"
      case $state in
        absent) continue ;;
        ours) ;;
        *)
          printf '%s\n' "install.sh: left $path ($(why "$state"))" >>"$work/notes"
          left=$((left + 1))
          continue
          ;;
      esac
    fi
    check_writable "$path"
    printf '%s\n' "$path" >>"$work/remove"
  done <"$work/paths"
  cat "$work/notes"

  failed=0
  while IFS= read -r path; do
    rm -f "$path" || {
      printf '%s\n' "install.sh: could not remove $path" >&2
      failed=$((failed + 1))
    }
  done <"$work/remove"
  rm -f "$record.new"
  if [ "$failed" -gt 0 ]; then
    compact || true
    remove_empty_folders
    die "Vantrel is not wholly removed: $failed files could not be removed; $record lists them"
  fi
  rm -f "$record"
  remove_empty_folders
  if [ "$left" -gt 0 ]; then
    echo "Vantrel removed, except $(files "$left") named above, no longer as installed."
  else
    echo "Vantrel removed."
  fi
  exit 0
fi

# --- install ---------------------------------------------------------------------------------

[ -d "$here/lib/vst3/Vantrel.vst3" ] || unchanged "no lib/vst3/Vantrel.vst3 beside me"
(
  cd "$here"
  find lib/vst3/Vantrel.vst3 -type f
  if [ -d lib/lv2/Vantrel.lv2 ]; then find lib/lv2/Vantrel.lv2 -type f; fi
  if [ -f lib/clap/Vantrel.clap ]; then printf '%s\n' lib/clap/Vantrel.clap; fi
  for f in share/vst3/presets/Mirelo/Vantrel/*.vstpreset bin/* share/man/man1/*.1; do
    if [ -f "$f" ]; then printf '%s\n' "$f"; fi
  done
) >"$work/sources" || unchanged "cannot list the files in $here"
[ -z "$(cd "$here" && find lib share bin -name "*$nl*" 2>/dev/null)" ] ||
  unchanged "a file beside me has a line break in its name"

target_of() { # source, relative to here
  case $1 in
    lib/vst3/*) target=$vst3/${1#lib/vst3/} ;;
    lib/lv2/*) target=$lv2/${1#lib/lv2/} ;;
    lib/clap/*) target=$clap/${1#lib/clap/} ;;
    share/vst3/presets/*) target=$presets/${1##*/} ;;
    bin/*) target=$bin/${1#bin/} ;;
    share/man/man1/*) target=$man1/${1##*/} ;;
  esac
}

# What to do with each file, all checked before anything changes: lines "ACTION SUM SOURCE".
: >"$work/plan"
: >"$work/targets"
: >"$work/notes"
kept=0
check_writable "$record"
while IFS= read -r src; do
  target_of "$src"
  sum_of "$here/$src" || unchanged "cannot read $here/$src"
  new=$sum
  state_of "$target" "$new"
  case $state in
    absent | ours)
      check_writable "$target"
      action=put
      ;;
    same) action=keep ;;
    folder) unchanged "$target is a folder, where Vantrel puts a file" ;;
    *)
      printf '%s\n' "install.sh: kept $target ($(why "$state")); Vantrel's own was not put there" >>"$work/notes"
      kept=$((kept + 1))
      action=leave
      ;;
  esac
  printf '%s %s %s\n' "$action" "$new" "$src" >>"$work/plan"
  printf '%s\n' "$target" >>"$work/targets"
done <"$work/sources"

# What an earlier install put down that this one does not.
recorded_paths
: >"$work/remove"
while IFS= read -r e; do
  kind=${e%% *} path=${e#? }
  if [ "$kind" = t ]; then
    [ -f "$path" ] && [ ! -L "$path" ] || continue
  else
    ! LC_ALL=C grep -Fxq -e "$path" "$work/targets" || continue
    state_of "$path"
    case $state in
      absent) continue ;;
      ours) ;;
      *)
        printf '%s\n' "install.sh: kept $path ($(why "$state")), from an earlier install" >>"$work/notes"
        kept=$((kept + 1))
        continue
        ;;
    esac
  fi
  check_writable "$path"
  printf '%s\n' "$path" >>"$work/remove"
done <"$work/paths"

cat "$work/notes"

# The record first, rewritten whole: it then ends on a whole line whatever cut the last run short.
made=
d=$store
while [ ! -d "$d" ]; do
  made="d $d$nl$made"
  d=${d%/*}
done
mkdir -p "$store" || die "cannot make $store"
{
  printf '%s\n' "$header"
  cat "$work/old"
  printf '%s' "$made"
} >"$record.new" && mv -f "$record.new" "$record" || die "cannot write $record"

cutShort() {
  die "could not write $1; what was put down so far is recorded: ./install.sh --uninstall removes it, ./install.sh again completes the install"
}
make_folder() { # folder
  [ -d "$1" ] && return 0
  make_folder "${1%/*}"
  note "d $1"
  mkdir "$1" || cutShort "$1"
}

while IFS= read -r line; do
  action=${line%% *}
  line=${line#* }
  sum=${line%% *}
  src=${line#* }
  target_of "$src"
  case $action in
    put)
      make_folder "${target%/*}"
      inflight=$target.install-$$
      note "t $inflight"
      note "f $sum $target"
      cp -f "$here/$src" "$inflight" || cutShort "$target"
      case $src in bin/*) chmod 755 "$inflight" || cutShort "$target" ;; esac
      new=$sum
      sum_of "$inflight" && [ "$sum" = "$new" ] || cutShort "$target"
      mv -f "$inflight" "$target" || cutShort "$target"
      inflight=
      ;;
    keep) note "f $sum $target" ;;
  esac
done <"$work/plan"
while IFS= read -r path; do
  rm -f "$path" || die "could not remove $path, from an earlier install"
done <"$work/remove"
remove_empty_folders
compact || die "cannot write $record"

count=$(grep -c -e '^put [0-9a-f]* share/vst3/presets/' -e '^keep [0-9a-f]* share/vst3/presets/' "$work/plan" || true)
also=
if grep -q -e ' lib/clap/Vantrel.clap$' "$work/plan"; then also=" $clap/Vantrel.clap,"; fi
printf '%s\n' "Vantrel installed: $vst3/Vantrel.vst3, $count presets in $presets, $lv2/Vantrel.lv2,$also tools in $bin."
if [ "$kept" -gt 0 ]; then
  echo "Kept as they are: $(files "$kept") named above; move them aside and run ./install.sh again for Vantrel's own."
fi
case ":$PATH:" in
  *":$bin:"*) ;;
  *) printf '%s\n' "Add $bin to your PATH to run vantrel-render and the other tools by name." ;;
esac
