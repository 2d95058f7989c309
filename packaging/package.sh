#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Makes the packages from the builds:
#   packaging/package.sh [LINUX BUILD] [WINDOWS BUILD] [OUTPUT]      (build, build-win, dist)
# into OUTPUT: vantrel_<version>_amd64.deb, Vantrel-<version>-linux-x86_64.tar.gz,
# Vantrel-<version>-win64-setup.exe, Vantrel-<version>-win64.zip and SHA256SUMS. Both builds
# must be whole (the bundles with their module description and snapshots, the CLAP plug-ins,
# the presets) and of one version. Every package carries the Linux build's presets as they are
# (the Windows build makes the same bytes). Staging goes to build-package/.
#   packaging/package.sh --installer VERSION PAYLOAD SETUP.exe
# makes only an installer from a staged payload (the tests build a second version with it).
set -euo pipefail
cd "$(dirname "$0")/.."
umask 022
export LC_ALL=C

die() {
  echo "package: $*" >&2
  exit 1
}

# The installer from a staged payload: writes the two file lists, then runs makensis.
make_installer() { # version, payload, output
  local version=$1 payload output
  payload=$(cd "$2" && pwd)
  output=$(cd "$(dirname "$3")" && pwd)/$(basename "$3")
  command -v makensis >/dev/null || die "makensis not found (Debian: apt-get install nsis)"
  local nsh="$payload/install.nsh" unsh="$payload/uninstall.nsh" dir file rel target
  # NSIS strings take '$' as a variable: a literal one is "$$".
  esc() { printf '%s' "$1" | sed 's/\$/$$/g'; }
  win() { printf '%s' "$1" | tr '/' '\\'; }
  : >"$nsh"
  : >"$unsh"
  # Each source folder to its target: the bundle, the CLAP plug-in, the presets, the documents.
  list() { # payload folder, target variable
    local from=$1 to=$2
    (cd "$payload/$from" && find . -type d | sort) | while IFS= read -r dir; do
      rel=${dir#.}
      target="$to$(esc "$(win "$rel")")"
      echo "  SetOutPath \"$target\"" >>"$nsh"
      (cd "$payload/$from/$dir" && find . -maxdepth 1 -type f | sort) | while IFS= read -r file; do
        file=${file#./}
        echo "  File \"$(esc "$payload/$from${rel}/$file")\"" >>"$nsh"
        echo "  Delete \"$target\\$(esc "$(win "$file")")\"" >>"$unsh"
      done
    done
    # Folders deepest first, and only when empty: a file of the user's keeps its folder.
    (cd "$payload/$from" && find . -mindepth 1 -type d | sort -r) | while IFS= read -r dir; do
      echo "  RMDir \"$to$(esc "$(win "${dir#.}")")\"" >>"$unsh"
    done
    echo "  RMDir \"$to\"" >>"$unsh"
  }
  list Vantrel.vst3 '$Bundle'
  list clap '$Clap'
  list presets '$Presets'
  echo '  RMDir "$APPDATA\VST3 Presets\${PUBLISHER}"' >>"$unsh"
  list docs '$INSTDIR'
  makensis -V2 -DVERSION="$version" -DPAYLOAD="$payload" -DOUTFILE="$output" \
    packaging/windows/vantrel.nsi >/dev/null || die "makensis failed"
}

if [ "${1:-}" = "--installer" ]; then
  [ $# -eq 4 ] || die "usage: $0 --installer VERSION PAYLOAD SETUP.exe"
  make_installer "$2" "$3" "$4"
  exit 0
fi

build=${1:-build}
winbuild=${2:-build-win}
out=${3:-dist}
work=build-package

# What the builds made, checked before anything is packaged.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt" 2>/dev/null || true)
winversion=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$winbuild/CMakeCache.txt" 2>/dev/null || true)
[ -n "$version" ] || die "no Linux build in $build"
[ "$version" = "$winversion" ] || die "$build is version $version, $winbuild '$winversion'"
for bundle in "$build/Vantrel.vst3" "$winbuild/Vantrel.vst3"; do
  for f in Contents/Resources/moduleinfo.json Contents/Resources/Snapshots; do
    [ -e "$bundle/$f" ] || die "$bundle has no $f: build it whole first"
  done
done
[ -f "$winbuild/Vantrel.vst3/Contents/x86_64-win/Vantrel.vst3" ] || die "no Windows module in $winbuild"
[ -f "$winbuild/Vantrel.vst3/Contents/Resources/Tinos-Regular.ttf" ] || die "no fonts in the Windows bundle"
for clap in "$build/Vantrel.clap" "$winbuild/Vantrel.clap"; do
  [ -f "$clap" ] || die "no $clap: build it whole first"
done
presets=("$build"/vst3-presets/*.vstpreset)
sources=(presets/*/*.txt)
[ -f "${presets[0]}" ] && [ ${#presets[@]} -eq ${#sources[@]} ] ||
  die "$build/vst3-presets has ${#presets[@]} presets for ${#sources[@]} sources"
lv2presets=("$build"/Vantrel.lv2/presets/*.ttl)
for f in manifest.ttl vantrel.ttl vantrel.so vantrel_ui.ttl vantrel_ui.so; do
  [ -f "$build/Vantrel.lv2/$f" ] || die "$build/Vantrel.lv2 has no $f: build it whole first"
done
[ ${#lv2presets[@]} -eq ${#sources[@]} ] ||
  die "$build/Vantrel.lv2 has ${#lv2presets[@]} presets for ${#sources[@]} sources"

rm -rf "$work" "$out"
mkdir -p "$work" "$out"
abswork=$(cd "$work" && pwd)

# --- the .deb --------------------------------------------------------------------------------
root=$abswork/deb/root
DESTDIR=$root cmake --install "$build" --prefix /usr --strip >/dev/null
doc=$root/usr/share/doc/vantrel
gzip -9n "$root"/usr/share/man/man1/*.1
{
  echo "vantrel ($version) unstable; urgency=medium"
  echo
  echo "  * Release $version."
  echo
  echo " -- Mirelo <vantrel@mirelo.example>  $(date -R -u -d "@${SOURCE_DATE_EPOCH:-$(git log -1 --format=%ct 2>/dev/null || date +%s)}")"
} | gzip -9n >"$doc/changelog.gz"
mkdir -p "$abswork/deb/shlibs/debian" "$root/DEBIAN"
printf 'Source: vantrel\n\nPackage: vantrel\nArchitecture: amd64\n' >"$abswork/deb/shlibs/debian/control"
elves=()
while IFS= read -r f; do elves+=("$f"); done < <(find "$root/usr/bin" "$root/usr/lib" -type f -exec sh -c 'head -c4 "$1" | grep -q ELF' _ {} \; -print | sort)
depends=$(cd "$abswork/deb/shlibs" && dpkg-shlibdeps -O "${elves[@]/#/-e}" 2>/dev/null | sed -n 's/^shlibs:Depends=//p')
[ -n "$depends" ] || die "dpkg-shlibdeps found no dependencies"
size=$(du -sk --exclude=DEBIAN "$root" | cut -f1)
cat >"$root/DEBIAN/control" <<EOF
Package: vantrel
Version: $version
Architecture: amd64
Maintainer: Mirelo <vantrel@mirelo.example>
Installed-Size: $size
Depends: $depends, fonts-croscore
Section: sound
Priority: optional
Description: struck, metallic, cymbal-like tones (VST 3, CLAP and LV2 instrument)
 Vantrel is a monophonic VST 3, CLAP and LV2 instrument that synthesises
 cymbals, gongs, bells, plates and other struck metal. An impulse and a
 noise/pulse oscillator excite a feedback delay network of 64 lines tuned to
 an overtone series of the note, run at twice the host rate.
 .
 The package holds the plug-in (/usr/lib/vst3/Vantrel.vst3) with its own
 editor, the factory presets (/usr/share/vst3/presets/Mirelo/Vantrel), the
 same plug-in, editor and presets for CLAP hosts (/usr/lib/clap/Vantrel.clap)
 and for LV2 hosts (/usr/lib/lv2/Vantrel.lv2), and command-line tools that
 play MIDI files through it into WAV or FLAC files (vantrel-render) and
 measure, compile and picture presets.
EOF
(cd "$root" && find usr -type f -print0 | sort -z | xargs -0 md5sum) >"$root/DEBIAN/md5sums"
deb=$out/vantrel_${version}_amd64.deb
dpkg-deb --root-owner-group -Zxz --build "$root" "$deb" >/dev/null

# --- the Linux archive -----------------------------------------------------------------------
name=Vantrel-$version-linux-x86_64
tree=$abswork/tar/$name
cmake --install "$build" --prefix "$tree" --strip >/dev/null
cp packaging/linux/install.sh "$tree/install.sh"
chmod 755 "$tree/install.sh"
cp COPYING "$tree/COPYING"
tar --sort=name --owner=0 --group=0 --numeric-owner -C "$abswork/tar" -czf "$out/$name.tar.gz" "$name"

# --- Windows: the payload, the installer, the archive ----------------------------------------
payload=$abswork/win/payload
mkdir -p "$payload/presets" "$payload/docs" "$payload/clap"
cp -r "$winbuild/Vantrel.vst3" "$payload/Vantrel.vst3"
cp "$winbuild/Vantrel.clap" "$payload/clap/Vantrel.clap"
x86_64-w64-mingw32-strip --strip-unneeded "$payload/Vantrel.vst3/Contents/x86_64-win/Vantrel.vst3" \
  "$payload/clap/Vantrel.clap" || die "cannot strip the Windows modules (mingw-w64 binutils)"
cp "${presets[@]}" "$payload/presets/"
crlf() { sed 's/\r*$/\r/' "$1" >"$2"; } # for Notepad
crlf README.md "$payload/docs/README.md"
crlf COPYING "$payload/docs/COPYING.txt"
crlf packaging/copyright "$payload/docs/copyright.txt"
crlf /usr/share/doc/gcc-mingw-w64-base/copyright "$payload/docs/gcc-runtime-copyright.txt"
crlf /usr/share/doc/mingw-w64-x86-64-dev/copyright "$payload/docs/mingw-w64-copyright.txt"
cp packaging/windows/Vantrel.ico "$payload/docs/Vantrel.ico"
make_installer "$version" "$payload" "$out/Vantrel-$version-win64-setup.exe"

zipname=Vantrel-$version-win64
ziptree=$abswork/zip/$zipname
mkdir -p "$ziptree/Presets"
cp -r "$payload/Vantrel.vst3" "$ziptree/"
cp "$payload/clap/Vantrel.clap" "$ziptree/"
cp "$payload"/presets/*.vstpreset "$ziptree/Presets/"
cp "$payload"/docs/*.txt "$payload/docs/README.md" "$ziptree/"
sed "s/@VERSION@/$version/g" packaging/windows/INSTALL.txt | sed 's/\r*$/\r/' >"$ziptree/INSTALL.txt"
(cd "$abswork/zip" && rm -f "$zipname.zip" && zip -qrX "$zipname.zip" "$zipname")
mv "$abswork/zip/$zipname.zip" "$out/"

(cd "$out" && sha256sum ./*.deb ./*.tar.gz ./*.exe ./*.zip | sed 's| \./| |' >SHA256SUMS)
echo "Packages of Vantrel $version in $out/:"
(cd "$out" && ls -l | awk 'NR > 1 { printf "  %-44s %10d bytes\n", $9, $5 }')
