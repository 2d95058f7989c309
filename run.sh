#!/usr/bin/env bash
# Vantrel's one entry point.
#   ./run.sh          build the plug-in and its tools, install the bundle and the factory presets
#                     to ~/.vst3 and the LV2 bundle to ~/.lv2, render the demo
#   ./run.sh check    the fast lane for the edit-test loop: the format check, the plain build
#                     and the tests labelled `fast` (no sanitizers, Windows, fuzz or packages)
#   ./run.sh test     build and run the whole test suite (plain, ASan+UBSan, TSan, fuzz,
#                     Windows under wine, the packages) and the checks of the code
#   ./run.sh windows  cross-build the Windows bundle: build-win/Vantrel.vst3
#   ./run.sh package  both builds, then the packages in dist/
set -euo pipefail
cd "$(dirname "$0")"

# What building, installing and the demo need: the compiler, the VST 3 SDK (the copy in JUCE's
# sources), the JSON reader, the tools' command-line parser, libsndfile for the tools,
# cairo/Pango/xcb for the editor, the editor's font, and the LV2 headers with lilv for the LV2
# bundle and the tools' LV2 host.
BUILD_PACKAGES=(
  cmake make g++ pkg-config
  juce-modules-source-data nlohmann-json3-dev libcli11-dev
  libsndfile1-dev
  libcairo2-dev libpango1.0-dev libxcb1-dev libxkbcommon-dev libxkbcommon-x11-dev
  fonts-croscore
  lv2-dev liblilv-dev
)
# The Windows cross build (the posix thread model has std::thread and std::mutex); wine runs
# the built module for its description and, on an X server of its own, its snapshots.
WINDOWS_PACKAGES=(
  cmake make juce-modules-source-data nlohmann-json3-dev libcli11-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine64
  fonts-croscore xvfb
)
# The packages: dpkg-shlibdeps, lintian, the installer compiler, the zip.
PACKAGE_PACKAGES=(dpkg-dev lintian nsis zip)
# The tests: GoogleTest (and its sources for the cross build), Google Benchmark, libsmf for
# MIDI fixtures, an X server with a screen grabber, the fonts the text tests compare, a real
# host (Ardour), clang with libFuzzer, git for the baseline engine, unzip for the package tests;
# for the LV2 bundle lv2info, sord_validate (which lv2_validate runs), jalv, and a JACK server
# with the headers of its client library; clang-format and clang-tidy for the code's checks.
TEST_PACKAGES=(
  libgtest-dev googletest libbenchmark-dev libsmf-dev
  xvfb x11-apps imagemagick fonts-dejavu-core
  ardour
  lilv-utils sordi jalv jackd2 libjack-jackd2-dev
  clang-14 libfuzzer-14-dev libclang-rt-14-dev
  git unzip
  clang-format-14 clang-tidy-14
)
install_packages() { # packages...
  local missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  echo "Installing: ${missing[*]}"
  $sudo apt-get update
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y "${missing[@]}"
}

JOBS=${JOBS:-$(nproc 2>/dev/null || echo 2)} # JOBS=n to share the machine

# The CLAP headers: the copy beside the project where the machine has one (no network needed;
# VANTREL_CLAP_HEADERS=folder names another), else the build fetches them.
CLAP_HEADERS=${VANTREL_CLAP_HEADERS:-}
if [ -z "$CLAP_HEADERS" ] && [ -f ../shared/third_party/clap/include/clap/clap.h ]; then
  CLAP_HEADERS="$(cd ../shared/third_party/clap && pwd)"
fi
CLAP_ARGS=(-DVANTREL_CLAP_HEADERS="$CLAP_HEADERS")

configure_and_build() { # dir, extra cmake args...
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "${CLAP_ARGS[@]}" "$@"
  cmake --build "$dir" -j "$JOBS"
}
# Without the test suite and the benchmarks (what ./run.sh, windows and package build), and
# with them; said each time, since a build folder keeps what it was last configured with.
NO_TESTS=(-DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF)
WITH_TESTS=(-DVANTREL_TESTS=ON -DVANTREL_BENCH=ON)

# A failed test runs once more: LeakSanitizer's exit-time tracer can crash while a font
# library's thread winds down, and wine's first Direct3D start can miss; a real fault fails
# both times. The first failure's output stays in the log.
run_suite() { # dir
  (cd "$1" && ctest --output-on-failure -j "$JOBS" --timeout 900 --repeat until-pass:2)
}

# The libFuzzer targets only, each over its seed corpus for a fixed number of inputs.
fuzz_suite() {
  CC=clang-14 CXX=clang++-14 cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Release "${CLAP_ARGS[@]}" \
    -DVANTREL_FUZZ=ON -DVANTREL_TESTS=OFF -DVANTREL_BENCH=OFF
  cmake --build build-fuzz -j "$JOBS" --target vantrel_fuzzers
  (cd build-fuzz && ctest --output-on-failure -j "$JOBS" -R '^Fuzz\.' --timeout 900)
}

# Windows x64 with mingw-w64; its tests run under wine, in a wine prefix inside build-win.
WINDOWS_ARGS=(-DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake)

# The whole Windows build: the bundle with its module description and snapshots, the presets.
build_windows() { # extra cmake args...
  configure_and_build build-win "${WINDOWS_ARGS[@]}" "$@"
  cmake --build build-win -j "$JOBS" --target vantrel_presets
}

# The packages from both builds, into dist/.
make_packages() {
  packaging/package.sh build build-win dist
}

# The suite includes the bundle's completeness and the presets against the Linux build's.
run_windows_suite() {
  local status=0
  cmake --build build-win -j "$JOBS" --target vantrel_presets || status=$?
  run_suite build-win || status=$?
  scripts/wine-run.sh "$PWD/build-win/wineprefix" --stop
  scripts/wine-x11-run.sh "$PWD/build-win/wineprefix-x11" --stop
  return $status
}

case "${1:-build}" in
  build)
    install_packages "${BUILD_PACKAGES[@]}"
    configure_and_build build "${NO_TESTS[@]}"
    if [ -x tools/demo.sh ]; then tools/demo.sh build; fi
    ;;
  test)
    install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}" \
      "${TEST_PACKAGES[@]}"
    scripts/format.sh
    configure_and_build build "${WITH_TESTS[@]}"
    JOBS=$JOBS scripts/tidy.sh build
    run_suite build
    configure_and_build build-asan -DVANTREL_SANITIZE=address -DVANTREL_TESTS=ON -DVANTREL_BENCH=OFF
    ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1 run_suite build-asan
    configure_and_build build-tsan -DVANTREL_SANITIZE=thread -DVANTREL_TESTS=ON -DVANTREL_BENCH=OFF
    TSAN_OPTIONS=halt_on_error=1 run_suite build-tsan
    fuzz_suite
    # First exactly what `./run.sh windows` builds; the Windows suite then holds the bundle to
    # the README's list (Windows.BundleIsComplete) and its presets to the Linux build's.
    build_windows "${NO_TESTS[@]}"
    configure_and_build build-win "${WINDOWS_ARGS[@]}" "${WITH_TESTS[@]}" -DVANTREL_LINUX_BUILD="$PWD/build"
    JOBS=$JOBS scripts/tidy.sh build-win build
    run_windows_suite
    # The packages from the plain and the Windows builds above, as a user installs them.
    make_packages
    tests/package/packagetest.sh dist build build-win
    ;;
  check)
    install_packages "${BUILD_PACKAGES[@]}" "${TEST_PACKAGES[@]}"
    scripts/format.sh
    configure_and_build build -DVANTREL_TESTS=ON -DVANTREL_BENCH=OFF
    (cd build && ctest --output-on-failure -j "$JOBS" --timeout 900 -L '^fast$')
    ;;
  windows)
    install_packages "${WINDOWS_PACKAGES[@]}"
    build_windows "${NO_TESTS[@]}"
    scripts/wine-run.sh "$PWD/build-win/wineprefix" --stop
    scripts/wine-x11-run.sh "$PWD/build-win/wineprefix-x11" --stop
    echo "Windows bundle: build-win/Vantrel.vst3 (copy it to %CommonProgramFiles%\\VST3)"
    echo "Factory presets: build-win/vst3-presets (copy them to %ProgramData%\\VST3 Presets\\Mirelo\\Vantrel)"
    ;;
  package)
    install_packages "${BUILD_PACKAGES[@]}" "${WINDOWS_PACKAGES[@]}" "${PACKAGE_PACKAGES[@]}"
    configure_and_build build "${NO_TESTS[@]}"
    build_windows "${NO_TESTS[@]}"
    scripts/wine-run.sh "$PWD/build-win/wineprefix" --stop
    scripts/wine-x11-run.sh "$PWD/build-win/wineprefix-x11" --stop
    make_packages
    ;;
  *)
    echo "usage: $0 [build|check|test|windows|package]" >&2
    exit 2
    ;;
esac
