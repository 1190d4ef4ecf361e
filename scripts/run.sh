#!/usr/bin/env bash
# Sets up, builds and starts the Standalone instrument edition.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

build="$("$root/scripts/configure.sh")"
cmake --build "$build" --target KorvaneInst_Standalone

app="$(find "$build/plugin/KorvaneInst_artefacts" -type f -name "Korvane Inst" -path "*Standalone*" | head -n 1)"
if [ -n "${DISPLAY:-}" ]; then
    exec "$app" "$@"
else
    echo "run: no display; starting Korvane Inst under a virtual X server (xvfb-run)" >&2
    exec xvfb-run -a -s "-screen 0 1920x1080x24" "$app" "$@"
fi
