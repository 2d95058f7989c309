#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# The packages as a user gets them (after packaging/package.sh):
#   tests/package/packagetest.sh [DIST] [LINUX BUILD] [WINDOWS BUILD]       (dist, build, build-win)
# - the .deb: lintian (an error fails), unpacked into a scratch root: its layout, the presets
#   byte for byte, the bundle played through the host library, the LV2 bundle (the build's
#   files), the CLAP plug-in in /usr/lib/clap played through its entry (vantrel-playclap), and
#   the unpacked vantrel-render run with the build tree hidden (a mount namespace lays an
#   empty folder over it), through either bundle;
# - the Linux archive: install.sh into a scratch HOME (the LV2 bundle into ~/.lv2, the CLAP
#   plug-in into ~/.clap, played), its tools with the build tree hidden, a reinstall,
#   --uninstall, and the archive's install.sh through the cases of
#   tests/package/installscript.sh;
# - Windows, under wine in a fresh prefix: the installer with /S, the files and the uninstall
#   entry (64-bit view), the installed VST 3 module and CLAP plug-in played, a user preset,
#   style file and other CLAP plug-in, a second installer of a higher version over it, the
#   silent uninstall; the zip's layout.
set -uo pipefail
cd "$(dirname "$0")/../.."
dist=$(cd "${1:-dist}" && pwd)
build=$(cd "${2:-build}" && pwd)
winbuild=$(cd "${3:-build-win}" && pwd)
scratch=$PWD/build-package/test
rm -rf "$scratch"
mkdir -p "$scratch"
export LC_ALL=C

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
    sed 's/^/    /' "$scratch/last.log" | tail -20
  fi
}

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
deb=$dist/vantrel_${version}_amd64.deb
tarball=$dist/Vantrel-$version-linux-x86_64.tar.gz
setup=$dist/Vantrel-$version-win64-setup.exe
zipfile=$dist/Vantrel-$version-win64.zip
factory=("$build"/vst3-presets/*.vstpreset)
tools=(vantrel-render vantrel-measure vantrel-preset vantrel-demo vantrel-snapshot)


names_and_sums() {
  (cd "$dist" && ls "${deb##*/}" "${tarball##*/}" "${setup##*/}" "${zipfile##*/}" &&
    [ "$(wc -l <SHA256SUMS)" -eq 4 ] && sha256sum -c SHA256SUMS)
}
check "every package named with version $version; SHA256SUMS matches them" names_and_sums

# The presets in FOLDER are the build's, byte for byte, and no others.
same_presets() { # folder
  local f n=0
  for f in "${factory[@]}"; do
    cmp "$f" "$1/${f##*/}" || return 1
    n=$((n + 1))
  done
  [ "$n" -gt 0 ] && [ "$(ls "$1" | wc -l)" -eq "$n" ]
}

# Runs a command with the build tree out of its reach: in a mount namespace of its own an
# empty folder lies over the build tree, and the command starts only when that worked.
hidden_build() { # command...
  local ns=(unshare -m)
  [ "$(id -u)" -eq 0 ] || ns=(unshare -rm)
  "${ns[@]}" sh -c 'mount -t tmpfs none "$0" && [ ! -e "$0/Vantrel.vst3" ] &&
    [ ! -e "$0/CMakeCache.txt" ] && echo "build tree hidden: $0 is empty" && exec "$@"' "$build" "$@"
}

# --- the .deb --------------------------------------------------------------------------------
lintian --fail-on error "$deb" >"$scratch/lintian.txt" 2>&1
lintianStatus=$?
grep -v 'running with root privileges' "$scratch/lintian.txt" | sed 's/^/  lintian: /'
check "lintian reports no error on the .deb" [ "$lintianStatus" -eq 0 ]

root=$scratch/deb-root
dpkg-deb -x "$deb" "$root"
lib=$root/usr/lib/vst3/Vantrel.vst3
deb_bundle() {
  cmp "$build/Vantrel.vst3/Contents/Resources/moduleinfo.json" "$lib/Contents/Resources/moduleinfo.json" &&
    ls "$lib"/Contents/Resources/Snapshots/*_snapshot.png "$lib"/Contents/Resources/Snapshots/*_snapshot_2.0x.png &&
    [ -f "$lib/Contents/x86_64-linux/Vantrel.so" ]
}
check ".deb: the whole bundle in /usr/lib/vst3, module description and snapshots included" deb_bundle
check ".deb: the factory presets in /usr/share/vst3/presets/Mirelo/Vantrel, the build's bytes" \
  same_presets "$root/usr/share/vst3/presets/Mirelo/Vantrel"
deb_tools() {
  local t
  for t in "${tools[@]}"; do
    [ -x "$root/usr/bin/$t" ] && zcat "$root/usr/share/man/man1/$t.1.gz" | grep -q '^\.TH' || return 1
  done
}
check ".deb: each tool in /usr/bin with its manual page" deb_tools
deb_docs() {
  local d=$root/usr/share/doc/vantrel
  [ -f "$d/README.md" ] && [ -f "$d/docs/presets.md" ] &&
    grep -q 'License: GPL-3.0-or-later' "$d/copyright" && grep -q 'Steinberg' "$d/copyright" &&
    grep -q 'License: OFL-1.1' "$d/copyright" &&
    grep -A3 '^Files: include/clap/\*' "$d/copyright" | grep -q 'tag 1.2.10' &&
    sed -n '/^Files: include\/clap\/\*/,/^$/p' "$d/copyright" | grep -q '^License: MIT$'
}
check ".deb: README, presets page, copyright naming our licence, the SDK's, the CLAP headers' and Tinos's" \
  deb_docs
deb_depends() { dpkg-deb -f "$deb" Depends | grep -E 'libc6 \(>= [0-9.]+\)' | grep libsndfile1; }
check ".deb: Depends computed from the binaries" deb_depends
check ".deb: the bundle found at usr/lib/vst3 plays a note through the host library" \
  "$build/tests/package/vantrel-playnote" "$lib"

check ".deb: the CLAP plug-in at usr/lib/clap/Vantrel.clap plays a note through its entry" \
  "$build/tests/package/vantrel-playclap" "$root/usr/lib/clap/Vantrel.clap"

# The LV2 bundle: every file the build made (the binaries stripped), and it plays.
same_lv2() { # installed bundle
  diff <(cd "$build/Vantrel.lv2" && find . -type f | sort) <(cd "$1" && find . -type f | sort) &&
    (cd "$build/Vantrel.lv2" && find . -type f -name '*.ttl' -exec cmp {} "$1/{}" \;) &&
    [ "$(ls "$1"/presets/*.ttl | wc -l)" -eq "${#factory[@]}" ]
}
check ".deb: the LV2 bundle in /usr/lib/lv2/Vantrel.lv2, whole, a preset per factory preset" \
  same_lv2 "$root/usr/lib/lv2/Vantrel.lv2"
# A note through the unpacked vantrel-render (lilv), the build tree hidden: audible.
lv2_note() { # vantrel-render, LV2 bundle, home
  rm -f "$scratch/lv2.wav"
  mkdir -p "$3"
  hidden_build env -u VANTREL_PLUGIN HOME="$3" "$1" -p "$2" -t 0.5 --note 60 --length 0.2 \
    -o "$scratch/lv2.wav" | tee "$scratch/lv2.txt" && [ -s "$scratch/lv2.wav" ] &&
    grep -E 'peak -?[0-9.]+ dBFS,' "$scratch/lv2.txt" && ! grep -q 'NON-FINITE' "$scratch/lv2.txt"
}
check ".deb: the LV2 bundle plays a note through the unpacked vantrel-render, the build tree hidden" \
  lv2_note "$root/usr/bin/vantrel-render" "$root/usr/lib/lv2/Vantrel.lv2" "$scratch/home-deb"

home=$scratch/home-deb
mkdir -p "$home"
deb_render() {
  rm -f "$scratch/deb.wav"
  hidden_build env -u VANTREL_PLUGIN HOME="$home" "$root/usr/bin/vantrel-render" -q -t 0.5 -P Crash -o "$scratch/deb.wav" &&
    [ -s "$scratch/deb.wav" ] &&
    hidden_build env -u VANTREL_PLUGIN HOME="$home" "$root/usr/bin/vantrel-render" --list-presets |
      grep -F "$root/usr/share/vst3/presets/Mirelo/Vantrel/Cymbals - Crash.vstpreset"
}
check ".deb: the unpacked vantrel-render plays the unpacked module and presets, the build tree hidden" deb_render
# And with the unpacked module moved away it finds none: nothing else was within its reach.
deb_render_alone() {
  mv "$lib" "$lib.away"
  hidden_build env -u VANTREL_PLUGIN HOME="$home" "$root/usr/bin/vantrel-render" -q -t 0.5 \
    -o "$scratch/none.wav" >"$scratch/alone.txt" 2>&1
  local status=$?
  mv "$lib.away" "$lib"
  cat "$scratch/alone.txt"
  [ "$status" -ne 0 ] && [ ! -e "$scratch/none.wav" ] && grep -q '^build tree hidden: ' "$scratch/alone.txt" &&
    grep -q '^vantrel-render: error: no plug-in' "$scratch/alone.txt"
}
check ".deb: without the unpacked module the hidden-tree render finds no module" deb_render_alone

# --- the Linux archive -----------------------------------------------------------------------
home=$scratch/home-tar
mkdir -p "$home" "$scratch/tar"
tar -xzf "$tarball" -C "$scratch/tar"
tree=$scratch/tar/Vantrel-$version-linux-x86_64
userPresets=$home/.vst3/presets/Mirelo/Vantrel
tar_install() {
  HOME=$home "$tree/install.sh" && [ -f "$home/.vst3/Vantrel.vst3/Contents/x86_64-linux/Vantrel.so" ] &&
    cmp "$build/Vantrel.vst3/Contents/Resources/moduleinfo.json" "$home/.vst3/Vantrel.vst3/Contents/Resources/moduleinfo.json" &&
    same_presets "$userPresets" || return 1
  local t
  for t in "${tools[@]}"; do
    [ -x "$home/.local/bin/$t" ] && [ -f "$home/.local/share/man/man1/$t.1" ] || return 1
  done
}
check "archive: install.sh puts bundle, presets (the build's bytes), tools and manual pages under HOME" tar_install
check "archive: install.sh puts the LV2 bundle into ~/.lv2, whole" same_lv2 "$home/.lv2/Vantrel.lv2"
check "archive: the LV2 bundle in ~/.lv2 plays a note through the installed vantrel-render" \
  lv2_note "$home/.local/bin/vantrel-render" "$home/.lv2/Vantrel.lv2" "$home"
check "archive: install.sh puts the CLAP plug-in into ~/.clap, and it plays a note" \
  "$build/tests/package/vantrel-playclap" "$home/.clap/Vantrel.clap"
tar_render() {
  rm -f "$scratch/tar.wav"
  hidden_build env -u VANTREL_PLUGIN HOME="$home" "$home/.local/bin/vantrel-render" -q -t 0.5 -P "Hats - Closed" -o "$scratch/tar.wav" &&
    [ -s "$scratch/tar.wav" ]
}
check "archive: the installed vantrel-render plays ~/.vst3's module, the build tree hidden" tar_render
cp "${factory[0]}" "$userPresets/Mine - Own.vstpreset"
echo mine >"$home/.local/bin/my-tool"
echo "another plug-in" >"$home/.clap/Other.clap"
tar_reinstall() {
  HOME=$home "$tree/install.sh" && [ -f "$userPresets/Mine - Own.vstpreset" ] && [ -f "$home/.local/bin/my-tool" ]
}
check "archive: installing again keeps the user's preset and files" tar_reinstall
tar_uninstall() {
  HOME=$home "$tree/install.sh" --uninstall && [ ! -e "$home/.vst3/Vantrel.vst3" ] &&
    [ ! -e "$home/.lv2/Vantrel.lv2" ] && [ ! -e "$home/.clap/Vantrel.clap" ] && [ -f "$home/.clap/Other.clap" ] &&
    [ ! -e "$home/.local/share/vantrel" ] && ! ls "$home"/.local/bin/vantrel-* &&
    ! ls "$home"/.local/share/man/man1/vantrel-* &&
    [ "$(ls "$userPresets")" = "Mine - Own.vstpreset" ] && [ -f "$home/.local/bin/my-tool" ]
}
check "archive: --uninstall removes what was installed and nothing of the user's" tar_uninstall
check "archive: install.sh's cases (tests/package/installscript.sh) on the archive's copy" \
  tests/package/installscript.sh "$tree/install.sh" "$scratch/installscript"

# --- Windows -----------------------------------------------------------------------------------
wineprefix=$winbuild/wineprefix-package
rm -rf "$wineprefix"
mkdir -p "$wineprefix"
w() { scripts/wine-run.sh "$wineprefix" "$@"; }
c=$wineprefix/drive_c
bundle="$c/Program Files/Common Files/VST3/Vantrel.vst3"
clapfolder="$c/Program Files/Common Files/CLAP"
presets="$c/ProgramData/VST3 Presets/Mirelo/Vantrel"
docs="$c/Program Files/Mirelo/Vantrel"
key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Vantrel'

# The Windows build's bundle: the same files, the same bytes but for the stripped module.
same_bundle() { # bundle
  diff <(cd "$winbuild/Vantrel.vst3" && find . -type f | sort) <(cd "$1" && find . -type f | sort) &&
    (cd "$winbuild/Vantrel.vst3" && find . -type f ! -name Vantrel.vst3 -exec cmp {} "$1/{}" \;) &&
    [ -s "$1/Contents/x86_64-win/Vantrel.vst3" ]
}

check "installer: /S installs silently" w "$setup" /S
check "installer: the bundle in %CommonProgramFiles%\\VST3\\Vantrel.vst3, whole" same_bundle "$bundle"
# The staged CLAP plug-in, the Windows build's stripped: what the installer and the zip carry.
same_clap() { # file
  cmp build-package/win/payload/clap/Vantrel.clap "$1" &&
    [ "$(stat -c %s "$1")" -lt "$(stat -c %s "$winbuild/Vantrel.clap")" ]
}
check "installer: Vantrel.clap in %CommonProgramFiles%\\CLAP, alone there" \
  sh -c '[ "$(ls "$1")" = Vantrel.clap ]' _ "$clapfolder"
check "installer: that Vantrel.clap is the Windows build's, stripped" same_clap "$clapfolder/Vantrel.clap"
check "installer: the presets in %ProgramData%\\VST3 Presets\\Mirelo\\Vantrel, the build's bytes" \
  same_presets "$presets"
win_docs() {
  (cd "$docs" && ls README.md COPYING.txt copyright.txt gcc-runtime-copyright.txt mingw-w64-copyright.txt Vantrel.ico Uninstall.exe)
}
check "installer: README, licences, icon and uninstaller in Program Files\\Mirelo\\Vantrel" win_docs
win_entry() { # version
  local k
  k=$(w reg query "$key" /reg:64 | tr -d '\r') || return 1
  echo "$k"
  grep -E 'DisplayName +REG_SZ +Vantrel$' <<<"$k" && grep -E "DisplayVersion +REG_SZ +$1\$" <<<"$k" &&
    grep -E 'Publisher +REG_SZ +Mirelo$' <<<"$k" && grep -E 'EstimatedSize +REG_DWORD +0x[1-9a-f]' <<<"$k" &&
    grep -F 'DisplayIcon    REG_SZ    C:\Program Files\Mirelo\Vantrel\Vantrel.ico' <<<"$k" &&
    grep -F 'UninstallString    REG_SZ    "C:\Program Files\Mirelo\Vantrel\Uninstall.exe"' <<<"$k" &&
    ! w reg query "$key" /reg:32
}
check "installer: the uninstall entry in the 64-bit view (publisher, version, size, icon), none in the 32-bit" \
  win_entry "$version"
check "installer: the installed module plays a note through the host library under wine" \
  w "$winbuild/tests/package/vantrel-playnote.exe" 'C:\Program Files\Common Files\VST3\Vantrel.vst3'
check "installer: the installed CLAP plug-in plays a note through its entry under wine" \
  w "$winbuild/tests/package/vantrel-playclap.exe" 'C:\Program Files\Common Files\CLAP\Vantrel.clap'

# The user's own files: a preset beside the factory's, a style file, another CLAP plug-in.
cp "${factory[0]}" "$presets/Mine - Own.vstpreset"
echo "another plug-in" >"$clapfolder/Other.clap"
style=$(ls -d "$c"/users/*/AppData/Roaming | head -1)/MireloPlugins/style
mkdir -p "$style"
echo '{}' >"$style/style.json"

# A higher version over it; its payload lacks one factory preset, which must then be gone.
next=${version%.*}.$((${version##*.} + 1))
payload=$scratch/payload-next
cp -r build-package/win/payload "$payload"
dropped=${factory[0]##*/}
rm "$payload/presets/$dropped"
check "installer: a second installer, version $next, is made" \
  packaging/package.sh --installer "$next" "$payload" "$scratch/Vantrel-$next-win64-setup.exe"
check "upgrade: version $next installs over $version with /S" w "$scratch/Vantrel-$next-win64-setup.exe" /S
check "upgrade: one entry, now version $next" win_entry "$next"
upgraded() {
  same_bundle "$bundle" && same_clap "$clapfolder/Vantrel.clap" && [ ! -e "$presets/$dropped" ] &&
    [ "$(ls "$presets" | wc -l)" -eq "${#factory[@]}" ] && [ -f "$presets/Mine - Own.vstpreset" ]
}
check "upgrade: in place: the bundle whole, Vantrel.clap, the preset the new version lacks gone, the user's kept" \
  upgraded

check "uninstaller: /S" w 'C:\Program Files\Mirelo\Vantrel\Uninstall.exe' /S
# The uninstaller goes on from a copy of itself: wait until it has removed the original.
for _ in $(seq 1 60); do [ -e "$docs/Uninstall.exe" ] || break; sleep 1; done
uninstalled() {
  [ ! -e "$bundle" ] && [ ! -e "$c/Program Files/Mirelo" ] && ! w reg query "$key" /reg:64 &&
    [ "$(ls "$presets")" = "Mine - Own.vstpreset" ] && [ -f "$style/style.json" ] &&
    [ "$(ls "$clapfolder")" = Other.clap ]
}
check "uninstall: everything installed is gone, the user's preset, style file and other CLAP plug-in are still there" \
  uninstalled
w --stop

# --- the Windows zip ---------------------------------------------------------------------------
mkdir -p "$scratch/zip"
unzip -q "$zipfile" -d "$scratch/zip"
ztree=$scratch/zip/Vantrel-$version-win64
zip_layout() {
  same_bundle "$ztree/Vantrel.vst3" && same_clap "$ztree/Vantrel.clap" && same_presets "$ztree/Presets" &&
    grep -F 'Common Files\VST3' "$ztree/INSTALL.txt" && grep -F 'Common Files\CLAP' "$ztree/INSTALL.txt" &&
    grep -F 'VST3 Presets\Mirelo\Vantrel' "$ztree/INSTALL.txt"
}
check "zip: the bundle, Vantrel.clap, the presets, and a text naming the three folders" zip_layout

echo "package: $passed passed, $failed failed"
[ "$failed" -eq 0 ]
