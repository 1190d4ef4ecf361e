#!/usr/bin/env bash
# Sets up, builds and runs every test. Exits non-zero on any failure.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="$("$root/scripts/configure.sh" -DKORVANE_BUILD_TESTS=ON)"
cmake --build "$build"

cd "$build"
jobs="$(nproc)"
if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j "$jobs"
else
    # -noreset keeps the server's atoms between test programs; each test program also
    # creates the window-manager atoms JUCE expects (tests/support/TestDisplay.h).
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$jobs"
fi
