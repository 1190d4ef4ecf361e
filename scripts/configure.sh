#!/usr/bin/env bash
# Configures the build folder (default: build/ in the repository) after setup.
# Extra arguments go to CMake.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
. "$root/scripts/deps-dir.sh"

build="${KORVANE_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja \
    -DKORVANE_JUCE_DIR="$KORVANE_JUCE_DIR" \
    -DKORVANE_FONTS_DIR="$KORVANE_FONTS_DIR" \
    -DKORVANE_VST3_VALIDATOR="$KORVANE_VST3_VALIDATOR" \
    "$@" >/dev/null
echo "$build"
