#!/usr/bin/env bash
# Sets up, builds the Release configuration and installs both editions: the VST3 bundles (with
# the scanner and the factory presets inside) where hosts look for them, the Audio Units too on
# macOS, and the Standalone programs with the scanner beside them into <prefix>/bin.
# A second run replaces the first installation whole.
set -euo pipefail

usage() {
    cat <<'TEXT'
usage: scripts/install.sh [--prefix DIR] [--vst3-dir DIR] [--au-dir DIR]
  --prefix DIR    the Standalone programs go to DIR/bin (default: ~/.local)
  --vst3-dir DIR  the VST3 bundles go here (default: ~/.vst3; macOS: /Library/Audio/Plug-Ins/VST3)
  --au-dir DIR    macOS only: the Audio Units go here (default: /Library/Audio/Plug-Ins/Components)
TEXT
}

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
prefix="$HOME/.local"
# Without an option the folder goes back to its default, not to what an earlier run chose.
folders=(-UKORVANE_VST3_INSTALL_DIR -UKORVANE_AU_INSTALL_DIR)

while [ $# -gt 0 ]; do
    case "$1" in
        --prefix) prefix="${2:?--prefix needs a folder}"; shift 2 ;;
        --vst3-dir) folders+=("-DKORVANE_VST3_INSTALL_DIR=${2:?--vst3-dir needs a folder}"); shift 2 ;;
        --au-dir) folders+=("-DKORVANE_AU_INSTALL_DIR=${2:?--au-dir needs a folder}"); shift 2 ;;
        -h|--help) usage; exit 0 ;;
        *) echo "install: unknown argument '$1'" >&2; usage >&2; exit 2 ;;
    esac
done

"$root/scripts/setup.sh"

build="$(KORVANE_BUILD_DIR="${KORVANE_RELEASE_BUILD_DIR:-$root/build-release}" \
    "$root/scripts/configure.sh" -DCMAKE_BUILD_TYPE=Release -DKORVANE_BUILD_TESTS=OFF "${folders[@]}")"
cmake --build "$build"
cmake --install "$build" --prefix "$prefix"

vst3_dir="$(sed -n 's/^KORVANE_VST3_INSTALL_DIR:PATH=//p' "$build/CMakeCache.txt")"
echo "install: VST3 bundles in $vst3_dir; programs in $prefix/bin. Let your host rescan its plug-ins."
