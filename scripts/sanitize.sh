#!/usr/bin/env bash
# Builds the tests with AddressSanitizer and UndefinedBehaviorSanitizer in a build folder of
# their own (default: build-sanitize/) and runs every test. Exits non-zero on any failed test
# and on any sanitizer report, also one from a child process (the scanner program) whose
# failure a test cannot see.
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

flags="-fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer"
# Steinberg's validator is not instrumented: the runtime must come first in its library list
# before it loads an instrumented bundle, or the bundle refuses to load and goes unchecked.
asan_runtime="$("${CXX:-c++}" -print-file-name=libasan.so)"
# -O1 with line tables: reports name their lines, and the instrumented JUCE compiles faster.
optimise="-O1 -g1 -DNDEBUG"
build="$(KORVANE_BUILD_DIR="${KORVANE_SANITIZE_BUILD_DIR:-$root/build-sanitize}" \
    "$root/scripts/configure.sh" -DKORVANE_BUILD_TESTS=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DCMAKE_C_FLAGS=$flags" "-DCMAKE_CXX_FLAGS=$flags" \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimise" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise" \
    "-DCMAKE_EXE_LINKER_FLAGS=$flags" "-DCMAKE_SHARED_LINKER_FLAGS=$flags" \
    "-DCMAKE_MODULE_LINKER_FLAGS=$flags" \
    "-DKORVANE_VST3_VALIDATOR_PRELOAD=$asan_runtime")"
jobs="${KORVANE_JOBS:-$(nproc)}"
cmake --build "$build" -j "$jobs" </dev/null

# Every process writes its reports to files here, so that none is lost in a child's stderr.
reports="$build/sanitizer-reports"
rm -rf "$reports"
mkdir -p "$reports"
# intercept_tls_get_addr=0: GCC 12's runtime otherwise crashes LeakSanitizer's tracer at the exit
# of processes whose threads used thread-local storage (the windows' tests); the leak check
# still runs. The suppressions name system libraries that keep memory our code cannot free,
# and print_suppressions=0 keeps their summary out of the reports.
asan_options="halt_on_error=1:detect_leaks=1:intercept_tls_get_addr=0:log_path=$reports/asan"
export ASAN_OPTIONS="$asan_options"
export LSAN_OPTIONS="suppressions=$root/scripts/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"

# The test that bounds how far the process's resident memory grows under a flood of output
# runs alone, without the quarantine: held-back freed blocks count as growth (about 155 MB)
# though nothing is kept. Every other test keeps the quarantine, which is what lets
# AddressSanitizer see a use after free.
unquarantined='^SubprocessScannerTest\.FloodOfOutputIsCutOffAtItsCap$'

run_ctest() {
    if [ -n "${DISPLAY:-}" ]; then
        ctest --output-on-failure -j "$jobs" "$@"
    else
        xvfb-run -a -s "-screen 0 1920x1080x24 -noreset" ctest --output-on-failure -j "$jobs" "$@"
    fi
}

cd "$build"
status=0
run_ctest -E "$unquarantined" || status=$?
ASAN_OPTIONS="$asan_options:quarantine_size_mb=0:thread_local_quarantine_size_kb=0" \
    run_ctest -R "$unquarantined" --no-tests=error || status=$?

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
