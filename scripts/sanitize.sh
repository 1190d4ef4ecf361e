#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own (default: build-sanitize/) and runs every test. Exits non-zero on any failed test
# and on any sanitizer report, also one from a child process (the scanner program) whose
# failure a test cannot see.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# -O1 with line tables: reports name their lines, and the instrumented JUCE compiles faster.
optimise="-O1 -g1 -DNDEBUG"
build="$(KORVANE_BUILD_DIR="${KORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}" \
    "$root/scripts/configure.sh" -DKORVANE_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimise" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise" \
    "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$flags")"
jobs="${KORVANE_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs" </dev/null

# Every process writes its reports to files here, so that none is lost in a child's stderr.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"

cd "$build"
status=0
if [ -n "${DISPLAY:-}" ]; then
    ctest --output-on-failure -j "$jobs" || status=$?
else
    xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$jobs" || status=$?
fi

# The test plug-in that crashes on load does so on purpose: the signal it raises is reported
# by AddressSanitizer's handler and is no fault.
found=0
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    if grep -q 'ERROR: AddressSanitizer: SEGV' "$report" && grep -q 'KorvaneTestCrashOnLoad' "$report"; then
        continue
    fi
    found=1
    echo "==== sanitizer report: $report"
    cat "$report"
done

if [ "$found" -ne 0 ]; then
    echo "sanitize.sh: sanitizer reports found" >&2
    exit 1
fi
exit "$status"
