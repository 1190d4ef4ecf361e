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
# A test that hands the scanner a binary it broke on purpose marks the children meant to die of it
# (tests/support/PlannedChildCrash.h): their AddressSanitizer reports go to files named from here
# and the test. Nothing else is changed for them, so UndefinedBehaviorSanitizer's reports and
# every other error of theirs are told as any other.
planned="$reports/planned"
export KORVANE_PLANNED_CRASH_REPORTS="$planned"

# The test that bounds how far the process's resident memory grows under a flood of output
# runs alone, without the quarantine: held-back freed blocks count as growth (about 155 MB)
# though nothing is kept. Every other test keeps the quarantine, which is what lets
# AddressSanitizer see a use after free.
unquarantined='^SubprocessScannerTest\.FloodOfOutputIsCutOffAtItsCap$'

# Every test runs on an X server of this run's own. The tests that move the pointer or read the
# screen's pixels run one at a time (CTest label "serial"); they get a display of their own, so that
# the others run beside them instead of after them, and no window of another test covers theirs.
x_servers=()
stop_displays() {
    local pid
    for pid in "${x_servers[@]}"; do
        kill "$pid" 2>/dev/null || true
        wait "$pid" 2>/dev/null || true
    done
}
trap stop_displays EXIT

# Starts an X server on a free display (it picks the number itself, so runs beside each other never
# take the same one) and sets the named variable to the display's name.
start_display() {
    local number_file pid
    number_file="$(mktemp)"
    # -noreset keeps the server's atoms between test programs (tests/support/TestDisplay.h).
    Xvfb -displayfd 1 -screen 0 1920x1080x24 -noreset -nolisten tcp >"$number_file" 2>/dev/null &
    pid=$!
    x_servers+=("$pid")
    until [ -s "$number_file" ]; do
        if ! kill -0 "$pid" 2>/dev/null; then
            echo "sanitize.sh: the X server did not start" >&2
            exit 1
        fi
        sleep 0.1
    done
    printf -v "$1" ':%s' "$(tr -d '[:space:]' <"$number_file")"
    rm -f "$number_file"
}

main_display=""
serial_display=""
start_display main_display
start_display serial_display
side_jobs=$((jobs > 1 ? jobs - 1 : 1))

cd "$build"
status=0
# Each test program lists its tests into a file the first time CTest reads the tests; done here
# once, so that the two runs below never write the same file at once.
DISPLAY="$main_display" ctest -N >/dev/null || status=$?
serial_log="$build/serial-tests.log"
DISPLAY="$serial_display" ctest --output-on-failure -L serial -E "$unquarantined" >"$serial_log" 2>&1 &
serial_run=$!
DISPLAY="$main_display" ctest --output-on-failure -j "$side_jobs" -LE serial -E "$unquarantined" || status=$?
wait "$serial_run" || status=$?
echo "==== the serial tests, run beside the others on a display of their own:"
cat "$serial_log"
DISPLAY="$main_display" ASAN_OPTIONS="$asan_options:quarantine_size_mb=0:thread_local_quarantine_size_kb=0" \
    ctest --output-on-failure -R "$unquarantined" --no-tests=error || status=$?

# The frames of a report's first stack, innermost first: where the process died.
first_stack() {
    awk '/^ *#[0-9]+ / { print; seen = 1; next } seen { exit }' "$1"
}

# Died inside the dynamic loader as it opened a library: the innermost frame is the loader's
# (glibc's sources when its debug information is installed, else ld.so itself), and so is every
# frame up to the first of dlopen's but for the C library's own ones between them.
died_in_the_loader() {
    first_stack "$1" | awk '
        BEGIN { verdict = 1 }
        /dlopen/ { verdict = (n > 0 ? 0 : 1); exit }
        /[ /](elf|sysdeps)\/|ld-linux/ { ++n; next }
        NR > 1 && /libc\.so/ { next }
        { exit }
        END { exit verdict }'
}

# Died of the signal the crashing fixture raises: the first frame below the C library's raise
# is the fixture's own code.
died_in_the_crashing_fixture() {
    first_stack "$1" | awk '
        BEGIN { verdict = 1 }
        /[ /](nptl|signal|sysdeps)\/|libc\.so|in (__pthread_kill|raise|__GI_raise|gsignal)/ { next }
        { verdict = ($0 ~ /KorvaneTestCrashOnLoad/ ? 0 : 1); exit }
        END { exit verdict }'
}

# A report is forgiven only for a crash a test made on purpose and said so:
# - a scanner child the test marked as meant to die (its report is in a planned file), dead of a
#   signal in the dynamic loader as it opened the binary the test broke; a planned file that holds
#   anything else is a fault like any other;
# - whichever process loaded the test plug-in that crashes on load, dead of the signal it raises.
forgiven_reason() {
    local report="$1" name
    name="$(basename "$report")"
    grep -q -E '^==[0-9]+==ERROR: AddressSanitizer: (SEGV|BUS) on ' "$report" || return 1
    if [[ "$name" == planned.* ]] && died_in_the_loader "$report"; then
        local test="${name#planned.}"
        echo "a scanner child of ${test%.*} died in the dynamic loader on a binary the test broke"
        return 0
    fi
    if died_in_the_crashing_fixture "$report"; then
        echo "it loaded KorvaneTestCrashOnLoad, which crashes on purpose"
        return 0
    fi
    return 1
}

found=0
forgiven=0
for report in "$reports"/*; do
    [ -e "$report" ] || continue
    if reason="$(forgiven_reason "$report")"; then
        forgiven=$((forgiven + 1))
        echo "sanitize.sh: forgiven $(basename "$report"): $reason"
        continue
    fi
    found=$((found + 1))
    echo "==== sanitizer report: $report"
    cat "$report"
done
echo "sanitize.sh: $forgiven planned crash reports forgiven, $found other reports"

if [ "$found" -ne 0 ]; then
    echo "sanitize.sh: sanitizer reports found" >&2
    exit 1
fi
exit "$status"
