#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The Linux archive's install.sh, run with sh and with bash from two small archive trees of its
# layout into scratch HOMEs, and what it must leave in each case:
#   tests/package/installscript.sh INSTALL.SH SCRATCH
# - installs whole and uninstalls to the HOME as it was, HOME's path holding spaces, quotes,
#   glob characters, a tab or bytes that are not UTF-8, through a linked ~/.vst3, and beside
#   another plug-in in ~/.clap;
# - refuses, changing nothing, with one error line: a HOME with a line break, a file or a
#   broken link where a folder goes, a folder where a file goes, an unwritable folder (also for
#   a re-install or --uninstall), a record it did not write or that points outside HOME;
# - keeps, and names, a file changed since it was installed (a preset saved under a factory
#   name) across re-installs and --uninstall, and a file of the user's under a factory name;
#   takes a file already there with the content of Vantrel's own as installed;
# - re-installs over an earlier version, leaving nothing of it; an install killed or failing
#   part way leaves a record that --uninstall (or the next install) completes; an --uninstall
#   that cannot remove a file fails and keeps it on the record.
set -uo pipefail
installsh=$(cd "$(dirname "$1")" && pwd)/$(basename "$1")
scratch=$2
rm -rf "$scratch"
mkdir -p "$scratch"
scratch=$(cd "$scratch" && pwd)
umask 022
export LC_ALL=C TMPDIR=$scratch/tmp
mkdir -p "$TMPDIR"
shells=(sh)
if command -v bash >/dev/null; then shells+=(bash); fi

passed=0
failed=0
check() { # description, command...
  local what=$1
  shift
  if ("$@") >"$scratch/last.log" 2>&1; then
    passed=$((passed + 1))
    echo "PASS: $what"
  else
    failed=$((failed + 1))
    echo "FAIL: $what"
    sed 's/^/    /' "$scratch/last.log" | tail -30
  fi
}

# --- two archive trees -----------------------------------------------------------------------
# Version 2 changes the modules, drops a preset and a bundle folder of version 1, adds a preset.
make_tree() { # folder, version
  local t=$1 v=$2
  mkdir -p "$t/lib/vst3/Vantrel.vst3/Contents/x86_64-linux" "$t/lib/vst3/Vantrel.vst3/Contents/Resources" \
    "$t/lib/lv2/Vantrel.lv2/presets" "$t/lib/clap" "$t/share/vst3/presets/Mirelo/Vantrel" "$t/bin" \
    "$t/share/man/man1" "$t/share/doc/vantrel"
  echo "vst3 module $v" >"$t/lib/vst3/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so"
  echo "{ \"version\": $v }" >"$t/lib/vst3/Vantrel.vst3/Contents/Resources/moduleinfo.json"
  echo "lv2 module $v" >"$t/lib/lv2/Vantrel.lv2/vantrel.so"
  echo "clap module $v" >"$t/lib/clap/Vantrel.clap"
  echo "manifest" >"$t/lib/lv2/Vantrel.lv2/manifest.ttl"
  echo "crash $v" >"$t/lib/lv2/Vantrel.lv2/presets/cymbals-crash.ttl"
  echo "crash $v" >"$t/share/vst3/presets/Mirelo/Vantrel/Cymbals - Crash.vstpreset"
  echo "closed" >"$t/share/vst3/presets/Mirelo/Vantrel/Hats - Closed.vstpreset"
  if [ "$v" = 1 ]; then
    mkdir -p "$t/lib/vst3/Vantrel.vst3/Contents/Resources/Snapshots"
    echo "picture" >"$t/lib/vst3/Vantrel.vst3/Contents/Resources/Snapshots/one.png"
    echo "old gong" >"$t/share/vst3/presets/Mirelo/Vantrel/Gongs - Old.vstpreset"
  else
    echo "new gong" >"$t/share/vst3/presets/Mirelo/Vantrel/Gongs - New.vstpreset"
  fi
  printf '#!/bin/sh\necho render %s\n' "$v" >"$t/bin/vantrel-render"
  printf '#!/bin/sh\necho preset %s\n' "$v" >"$t/bin/vantrel-preset"
  chmod 755 "$t/bin/"*
  echo ".TH VANTREL-RENDER 1" >"$t/share/man/man1/vantrel-render.1"
  echo ".TH VANTREL-PRESET 1" >"$t/share/man/man1/vantrel-preset.1"
  echo "not installed" >"$t/share/doc/vantrel/README.md"
  cp "$installsh" "$t/install.sh"
  chmod 755 "$t/install.sh"
}
v1=$scratch/Vantrel-1
v2=$scratch/Vantrel-2
make_tree "$v1" 1
make_tree "$v2" 2
copies=$(cd "$v1" && find lib bin share/vst3 share/man -type f | wc -l)

# --- helpers ---------------------------------------------------------------------------------

# Everything under a folder: each entry's type, mode, size and path, then each file's SHA-256.
snapshot() { # folder
  (cd "$1" && find . -printf '%y %m %s %p\n' | sort && find . -type f -print0 | sort -z | xargs -0r sha256sum)
}

# A HOME with files of the user's beside where Vantrel's go; $home, and $initial its snapshot.
new_home() { # name (may hold any byte)
  home=$scratch/homes/$1
  rm -rf "$home"
  mkdir -p "$home/.vst3/presets/Mirelo/Vantrel" "$home/.local/bin"
  echo mine >"$home/.vst3/presets/Mirelo/Vantrel/Mine - Own.vstpreset"
  echo mine >"$home/.local/bin/my-tool"
  initial=$(snapshot "$home")
}

# What an install of TREE puts into a copy of the HOME as it was, by the layout hosts look in.
expected_home() { # tree, folder
  local t=$1 e=$2
  rm -rf "$e"
  cp -a "$home" "$e"
  rm -rf "$e/.vst3/Vantrel.vst3" "$e/.lv2/Vantrel.lv2" "$e/.clap/Vantrel.clap" "$e/.local/share/vantrel"
  mkdir -p "$e/.vst3" "$e/.lv2" "$e/.clap" "$e/.local/share/man/man1"
  cp -r "$t/lib/vst3/Vantrel.vst3" "$e/.vst3/"
  cp -r "$t/lib/lv2/Vantrel.lv2" "$e/.lv2/"
  cp "$t/lib/clap/Vantrel.clap" "$e/.clap/"
  cp "$t"/share/vst3/presets/Mirelo/Vantrel/* "$e/.vst3/presets/Mirelo/Vantrel/"
  cp "$t"/bin/* "$e/.local/bin/"
  cp "$t"/share/man/man1/* "$e/.local/share/man/man1/"
}

# HOME holds TREE's install and the user's files, nothing else but the record.
installed_as() { # tree
  expected_home "$1" "$scratch/expected"
  [ -f "$home/.local/share/vantrel/installed-files" ] || { echo "no record"; return 1; }
  diff <(snapshot "$scratch/expected") <(snapshot "$home" | grep -v '\./\.local/share/vantrel')
}

back_to_initial() {
  diff <(echo "$initial") <(snapshot "$home")
}

# Runs install.sh from TREE with SHELL (through the command in $wrap, if any); its exit
# status in $status, its output in $out (both streams) and $err (stderr alone).
wrap=()
run() { # shell, tree, [--uninstall]
  local sh=$1 t=$2
  shift 2
  "${wrap[@]}" env HOME="$home" "$sh" "$t/install.sh" "$@" >"$scratch/out" 2>"$scratch/err"
  status=$?
  out=$(cat "$scratch/out" "$scratch/err")
  err=$(cat "$scratch/err")
  printf 'install.sh %s (status %d):\n%s\n' "$*" "$status" "$out"
  return 0
}

# The run failed with one error line holding TEXT, and HOME is as it was.
refused() { # text
  [ "$status" -eq 1 ] && [ "$(printf '%s\n' "$err" | wc -l)" -eq 1 ] && [ -z "$(cat "$scratch/out")" ] &&
    case $err in "install.sh: "*"$1"*"nothing was changed") ;; *) false ;; esac && back_to_initial
}

install_uninstall() { # shell, home name
  new_home "$2"
  run "$1" "$v1" && [ "$status" -eq 0 ] && installed_as "$v1" &&
    run "$1" "$v1" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

newline_home() { # shell, home name
  new_home "$2"
  run "$1" "$v1" && refused "line break" && run "$1" "$v1" --uninstall && refused "line break"
}

# Something in the way, made by a command run in HOME; an install then changes nothing.
in_the_way() { # shell, what the error names, command...
  local sh=$1 named=$2
  shift 2
  new_home way
  (cd "$home" && "$@") || return 1
  initial=$(snapshot "$home")
  run "$sh" "$v1" && refused "$home/$named" && run "$sh" "$v1" --uninstall && [ "$status" -eq 0 ] &&
    back_to_initial
}

# Runs a command with FOLDER read-only: a read-only bind mount for root, whom modes do not stop.
read_only() { # folder, command...
  local folder=$1
  shift
  if [ "$(id -u)" -ne 0 ]; then
    chmod a-w "$folder" && "$@"
    local s=$?
    chmod u+w "$folder"
    return $s
  fi
  unshare -m sh -c 'mount --bind "$0" "$0" && mount -o remount,ro,bind "$0" "$0" && exec "$@"' "$folder" "$@"
}
read_only_works() {
  mkdir -p "$scratch/ro"
  ! read_only "$scratch/ro" touch "$scratch/ro/x" 2>/dev/null && [ ! -e "$scratch/ro/x" ]
}

unwritable() { # shell, "fresh" | "reinstall" | "uninstall", folder under HOME
  local sh=$1 when=$2 folder=$3
  new_home unwritable
  if [ "$when" != fresh ]; then
    run "$sh" "$v1" && [ "$status" -eq 0 ] || return 1
  fi
  mkdir -p "$home/$folder"
  initial=$(snapshot "$home")
  wrap=(read_only "$home/$folder")
  case $when in
    fresh) run "$sh" "$v1" ;;
    reinstall) run "$sh" "$v2" ;;
    uninstall) run "$sh" "$v1" --uninstall ;;
  esac
  refused "cannot write in $home/$folder"
}

# A preset a host saved under a factory name after an install stays through re-installs of
# either version and --uninstall, which all name it.
saved_over_factory() { # shell
  local sh=$1 crash=.vst3/presets/Mirelo/Vantrel/"Cymbals - Crash.vstpreset"
  new_home 'saved \c \n'
  run "$sh" "$v1" && [ "$status" -eq 0 ] || return 1
  echo "my own crash" >"$home/$crash"
  local t
  for t in "$v1" "$v2"; do
    run "$sh" "$t" && [ "$status" -eq 0 ] && [ "$(cat "$home/$crash")" = "my own crash" ] &&
      grep -qF "kept $home/$crash (changed since it was installed)" <<<"$out" || return 1
    expected_home "$t" "$scratch/expected"
    echo "my own crash" >"$scratch/expected/$crash"
    diff <(snapshot "$scratch/expected") <(snapshot "$home" | grep -v '\./\.local/share/vantrel') || return 1
  done
  run "$sh" "$v2" --uninstall && [ "$status" -eq 0 ] && [ "$(cat "$home/$crash")" = "my own crash" ] &&
    grep -qF "left $home/$crash (changed since it was installed)" <<<"$out" &&
    grep -qx "Vantrel removed, except the file named above, no longer as installed." <<<"$out" || return 1
  rm "$home/$crash"
  back_to_initial
}

# The user's own file under a factory name, there before any install, is never touched.
own_under_factory() { # shell
  local sh=$1 closed=.vst3/presets/Mirelo/Vantrel/"Hats - Closed.vstpreset"
  new_home own
  echo "my own hats" >"$home/$closed"
  initial=$(snapshot "$home")
  run "$sh" "$v1" && [ "$status" -eq 0 ] && grep -qF "kept $home/$closed (not put there by install.sh)" <<<"$out" &&
    [ "$(cat "$home/$closed")" = "my own hats" ] &&
    run "$sh" "$v1" --uninstall && [ "$status" -eq 0 ] && back_to_initial
}

# A file with the content of Vantrel's own, there before the install, counts as installed.
same_as_factory() { # shell
  local sh=$1 closed=.vst3/presets/Mirelo/Vantrel/"Hats - Closed.vstpreset"
  new_home same
  cp "$v1/share/vst3/presets/Mirelo/Vantrel/Hats - Closed.vstpreset" "$home/$closed"
  run "$sh" "$v1" && [ "$status" -eq 0 ] && ! grep -q kept <<<"$out" && installed_as "$v1" &&
    run "$sh" "$v1" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

# A re-install leaves the newer install whole and nothing of the earlier one, the record one
# entry per path; --uninstall then leaves HOME as it was.
reinstall() { # shell, first tree, second tree
  local sh=$1
  new_home again
  run "$sh" "$2" && [ "$status" -eq 0 ] && run "$sh" "$3" && [ "$status" -eq 0 ] && installed_as "$3" || return 1
  local paths
  paths=$(sed -n '2,$s/^\(f [0-9a-f]*\|[dt]\) //p' "$home/.local/share/vantrel/installed-files")
  [ -z "$(sort <<<"$paths" | uniq -d)" ] && [ "$(grep -c '^f ' "$home/.local/share/vantrel/installed-files")" -eq \
    "$(cd "$3" && find lib bin share/vst3 share/man -type f | wc -l)" ] &&
    run "$sh" "$3" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

# A cp that, at its Nth call, writes part of the file and then kills the install (kill) or
# fails as on a full disk (fail).
mkdir -p "$scratch/cut"
cat >"$scratch/cut/cp" <<EOF
#!/bin/sh
n=\$((\$(cat "\$CUT_COUNT") + 1))
echo "\$n" >"\$CUT_COUNT"
if [ "\$n" -eq "\$CUT_AT" ]; then
  for a; do
    from=\${last:-}
    last=\$a
  done
  head -c 5 "\$from" >"\$last"
  if [ "\$CUT_HOW" = kill ]; then kill -KILL 0; fi
  if [ "\$CUT_HOW" = term ]; then kill -TERM "\$PPID"; exit 1; fi
  echo "cp: error writing '\$last': No space left on device" >&2
  exit 1
fi
exec $(command -v cp) "\$@"
EOF
chmod 755 "$scratch/cut/cp"

# An install (or an upgrade) cut short at the Nth copy; then --uninstall leaves HOME as it
# was, or an install again completes it. One stopped by TERM or failing leaves no copy of a
# file on its way.
cut_short() { # shell, kill|term|fail, N, "fresh"|"upgrade", "uninstall"|"install"
  local sh=$1 how=$2 at=$3 what=$4 after=$5 t=$v1
  new_home cut
  if [ "$what" = upgrade ]; then
    run "$sh" "$v1" && [ "$status" -eq 0 ] || return 1
    t=$v2
  fi
  echo 0 >"$scratch/cut/count"
  CUT_COUNT=$scratch/cut/count CUT_AT=$at CUT_HOW=$how PATH=$scratch/cut:$PATH \
    setsid -w env HOME="$home" "$sh" "$t/install.sh" >"$scratch/out" 2>&1
  status=$?
  sed 's/^/  cut short: /' "$scratch/out"
  [ "$status" -ne 0 ] && [ "$(cat "$scratch/cut/count")" -eq "$at" ] || return 1
  if [ "$how" != kill ] && [ -n "$(find "$home" -name '*.install-*')" ]; then
    echo "a copy on its way is left"
    return 1
  fi
  if [ "$after" = install ]; then
    run "$sh" "$t" && [ "$status" -eq 0 ] && installed_as "$t" || return 1
  fi
  run "$sh" "$t" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

# An rm that fails on the VST 3 module, as on a file made immutable after the checks.
mkdir -p "$scratch/stuck"
cat >"$scratch/stuck/rm" <<EOF
#!/bin/sh
for a; do
  case \$a in */Vantrel.so) echo "rm: cannot remove '\$a': Operation not permitted" >&2; exit 1 ;; esac
done
exec $(command -v rm) "\$@"
EOF
chmod 755 "$scratch/stuck/rm"

# A file --uninstall cannot remove: it fails, saying so, and the record lists what is left
# (the module alone), which --uninstall then removes.
stuck_file() { # shell
  local sh=$1 rec so
  new_home stuck
  run "$sh" "$v1" && [ "$status" -eq 0 ] || return 1
  wrap=(env PATH="$scratch/stuck:$PATH")
  run "$sh" "$v1" --uninstall
  wrap=()
  rec=$home/.local/share/vantrel/installed-files
  so=$home/.vst3/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so
  [ "$status" -eq 1 ] && ! grep -q "Vantrel removed" <<<"$out" && grep -qF "could not remove $so" <<<"$out" &&
    grep -q 'not wholly removed' <<<"$out" && [ -f "$so" ] && [ "$(grep -c '^f ' "$rec")" -eq 1 ] &&
    [ "$(grep '^f ' "$rec" | cut -d' ' -f3-)" = "$so" ] &&
    run "$sh" "$v1" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

# A record install.sh did not write, or one naming a file outside HOME, stops both ways.
foreign_record() { # shell, "older" | "outside" | "dotdot"
  local sh=$1 rec
  new_home record
  run "$sh" "$v1" && [ "$status" -eq 0 ] || return 1
  rec=$home/.local/share/vantrel/installed-files
  if [ "$2" = older ]; then
    sed -n '2,$s/^f [0-9a-f]* //p' "$rec" >"$rec.list" && mv "$rec.list" "$rec"
    what="is not a record this install.sh wrote"
  else
    echo precious >"$scratch/outside"
    local where=$scratch/outside
    [ "$2" = outside ] || where=$home/../../outside
    echo "f $(sha256sum <"$scratch/outside" | cut -d' ' -f1) $where" >>"$rec"
    what="is damaged"
  fi
  initial=$(snapshot "$home")
  run "$sh" "$v1" --uninstall && refused "$what" && run "$sh" "$v2" && refused "$what" &&
    { [ "$2" = older ] || [ "$(cat "$scratch/outside")" = precious ]; }
}

# A record whose last entry was cut short (no line break) is read without it.
cut_entry() { # shell
  new_home entry
  run "$1" "$v1" && [ "$status" -eq 0 ] || return 1
  printf 'f 0123' >>"$home/.local/share/vantrel/installed-files"
  run "$1" "$v2" && [ "$status" -eq 0 ] && installed_as "$v2" &&
    run "$1" "$v2" --uninstall && [ "$status" -eq 0 ] && back_to_initial
}

# ~/.vst3 a link to a folder elsewhere: installed through it, and the link and folder stay.
linked_vst3() { # shell
  new_home linked
  rm -rf "$scratch/elsewhere" && mv "$home/.vst3" "$scratch/elsewhere" && ln -s "$scratch/elsewhere" "$home/.vst3"
  initial=$(snapshot "$home")
  local there
  there=$(snapshot "$scratch/elsewhere")
  run "$1" "$v1" && [ "$status" -eq 0 ] && [ -f "$scratch/elsewhere/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so" ] &&
    run "$1" "$v1" --uninstall && [ "$status" -eq 0 ] && back_to_initial &&
    diff <(echo "$there") <(snapshot "$scratch/elsewhere")
}

# Another plug-in in ~/.clap, the folder every CLAP host shares: both stay through an install
# and --uninstall.
other_clap() { # shell
  new_home other
  mkdir -p "$home/.clap" && echo "another plug-in" >"$home/.clap/Other.clap"
  initial=$(snapshot "$home")
  run "$1" "$v1" && [ "$status" -eq 0 ] && installed_as "$v1" && [ -f "$home/.clap/Vantrel.clap" ] &&
    run "$1" "$v1" --uninstall && [ "$status" -eq 0 ] && [ "$out" = "Vantrel removed." ] && back_to_initial
}

# --- the cases -------------------------------------------------------------------------------
homeNames=("plain" "with  two spaces" " leading and trailing " "quotes ' \" and \\ * ? [ab] \$HOME"
  $'a\ttab' $'bytes \xff\xfe not UTF-8' "-dash" "trailing slash/")
newlineNames=($'line\nbreak' $'trailing line break\n')
for sh in "${shells[@]}"; do
  for name in "${homeNames[@]}"; do
    check "$sh: installs whole and --uninstall leaves HOME as it was, HOME '$name'" install_uninstall "$sh" "$name"
  done
  for name in "${newlineNames[@]}"; do
    check "$sh: a HOME with a line break is refused, nothing changed: $(printf %q "$name")" newline_home "$sh" "$name"
  done
  check "$sh: ~/.lv2 a file: refused, nothing changed" in_the_way "$sh" .lv2 touch .lv2
  check "$sh: ~/.clap a file: refused, nothing changed" in_the_way "$sh" .clap touch .clap
  check "$sh: a folder where the CLAP plug-in goes: refused, nothing changed" in_the_way "$sh" \
    .clap/Vantrel.clap mkdir -p .clap/Vantrel.clap
  check "$sh: ~/.local a file: refused, nothing changed" in_the_way "$sh" .local sh -c 'rm -rf .local && touch .local'
  check "$sh: ~/.local/share/vantrel a file: refused, nothing changed" in_the_way "$sh" .local/share/vantrel \
    sh -c 'mkdir -p .local/share && touch .local/share/vantrel'
  check "$sh: ~/.vst3/Vantrel.vst3 a broken link: refused, nothing changed" in_the_way "$sh" .vst3/Vantrel.vst3 \
    ln -s nowhere .vst3/Vantrel.vst3
  check "$sh: a folder where a tool goes: refused, nothing changed" in_the_way "$sh" .local/bin/vantrel-render \
    mkdir .local/bin/vantrel-render
  if read_only_works; then
    check "$sh: ~/.local/bin unwritable: install refused, nothing changed" unwritable "$sh" fresh .local/bin
    check "$sh: ~/.lv2 unwritable: install refused, nothing changed" unwritable "$sh" fresh .lv2
    check "$sh: ~/.clap unwritable: install refused, nothing changed" unwritable "$sh" fresh .clap
    check "$sh: the presets folder unwritable: re-install refused, nothing changed" \
      unwritable "$sh" reinstall .vst3/presets/Mirelo/Vantrel
    check "$sh: the presets folder unwritable: --uninstall refused, nothing changed" \
      unwritable "$sh" uninstall .vst3/presets/Mirelo/Vantrel
  else
    echo "SKIP: $sh: unwritable folders (cannot make a folder read-only here)"
  fi
  check "$sh: a preset saved over a factory one stays through re-installs and --uninstall, named" \
    saved_over_factory "$sh"
  check "$sh: the user's file under a factory name stays, named" own_under_factory "$sh"
  check "$sh: a file there before, the same as Vantrel's, counts as installed" same_as_factory "$sh"
  check "$sh: version 2 over version 1: 2 whole, nothing of 1, one entry a path" reinstall "$sh" "$v1" "$v2"
  check "$sh: version 1 over itself" reinstall "$sh" "$v1" "$v1"
  for at in 1 6 "$copies"; do
    check "$sh: killed at copy $at of $copies, then --uninstall" cut_short "$sh" kill "$at" fresh uninstall
  done
  check "$sh: killed at copy 6, then install again and --uninstall" cut_short "$sh" kill 6 fresh install
  check "$sh: a copy fails (disk full) at copy 6, then --uninstall" cut_short "$sh" fail 6 fresh uninstall
  check "$sh: stopped by TERM at copy 6, then --uninstall" cut_short "$sh" term 6 fresh uninstall
  check "$sh: a file --uninstall cannot remove: it fails, the record keeps that file" stuck_file "$sh"
  check "$sh: an upgrade to version 2 killed at copy 4, then --uninstall" cut_short "$sh" kill 4 upgrade uninstall
  check "$sh: an upgrade to version 2 killed at copy 4, then install again" cut_short "$sh" kill 4 upgrade install
  check "$sh: a record in an older form: refused both ways, nothing changed" foreign_record "$sh" older
  check "$sh: a record naming a file outside HOME: refused both ways, nothing changed" foreign_record "$sh" outside
  check "$sh: a record naming a file through HOME/..: refused both ways, nothing changed" foreign_record "$sh" dotdot
  check "$sh: a record's last entry cut short is left out" cut_entry "$sh"
  check "$sh: a linked ~/.vst3 is installed through, and stays" linked_vst3 "$sh"
  check "$sh: another CLAP plug-in in ~/.clap stays, and the folder with it" other_clap "$sh"
done

echo "install.sh: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
