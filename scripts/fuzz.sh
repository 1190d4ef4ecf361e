#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/) with clang, AddressSanitizer and
# UndefinedBehaviorSanitizer in a build folder of their own (default: build-fuzz/), replays
# each target's seed corpus (fuzz/corpus/<target>) and then fuzzes each for FUZZ_SECONDS
# (default 20) with inputs of up to FUZZ_MAX_LEN bytes (default 1 MB). Any input that crashes
# a target or takes longer than FUZZ_TIMEOUT seconds (default 10) is a finding. Exits non-zero
# on any finding; the input that caused it is left in <build>/fuzz-findings. Arguments, when
# given, name the targets to run (e.g. state_blob).
set -euo pipefail

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
"$root/scripts/setup.sh"

seconds="${FUZZ_SECONDS:-20}"
# Documents that cost the parser far more than their size only show at sizes like these.
max_len="${FUZZ_MAX_LEN:-1048576}"
timeout="${FUZZ_TIMEOUT:-10}"
# -O1 with line tables: reports name their lines, and the instrumented JUCE compiles faster.
optimise="-O1 -g1 -DNDEBUG"
build="$(KORVANE_BUILD_DIR="${KORVANE_FUZZ_BUILD_DIR:-$root/build-fuzz}" \
    "$root/scripts/configure.sh" -DKORVANE_BUILD_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$optimise" "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$optimise")"
jobs="${KORVANE_JOBS:-$(nproc)}"
cmake --build "$build" --target korvane_fuzz -j "$jobs" </dev/null

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
    for corpus in "$root"/fuzz/corpus/*/; do
        targets+=("$(basename "$corpus")")
    done
fi

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1}"
export LSAN_OPTIONS="${LSAN_OPTIONS:-suppressions=$root/fuzz/lsan.supp}"

# The plug-in browser's target builds a window's content: without a display, a virtual one.
display=()
if [ -z "${DISPLAY:-}" ]; then
    display=(xvfb-run -a -s "-screen 0 1920x1080x24")
fi

findings="$build/fuzz-findings"
mkdir -p "$findings"
failed=()
summary=()

for target in "${targets[@]}"; do
    program="$build/fuzz/fuzz_$target"
    seeds="$root/fuzz/corpus/$target"
    # New inputs the fuzzer finds stay in the build folder; the seeds in the repository are
    # only read.
    grown="$build/fuzz-corpus/$target"
    mkdir -p "$grown"
    log="$build/fuzz-$target.log"

    # libFuzzer cuts every input to the maximum length; the seeds are replayed whole.
    largest="$(find "$seeds" -type f -printf '%s\n' | sort -n | tail -n 1)"
    replay_len=$(( largest > max_len ? largest : max_len ))

    echo "fuzz: $target: replaying $(ls "$seeds" | wc -l) seeds"
    if ! "${display[@]}" "$program" -runs=0 -timeout="$timeout" -max_len="$replay_len" -rss_limit_mb=2048 \
        -artifact_prefix="$findings/$target-" "$seeds" >"$log" 2>&1; then
        cat "$log"
        failed+=("$target (seed corpus)")
        continue
    fi

    [ "$seconds" -gt 0 ] || continue
    echo "fuzz: $target: fuzzing for $seconds s"
    if ! "${display[@]}" "$program" -max_total_time="$seconds" -timeout="$timeout" -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$findings/$target-" "$grown" "$seeds" >"$log" 2>&1; then
        tail -n 80 "$log"
        failed+=("$target")
        continue
    fi
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)"
    summary+=("$target: ${runs:-?} executions in $seconds s")
done

for line in "${summary[@]}"; do
    echo "fuzz: $line"
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "fuzz.sh: findings in ${failed[*]}; inputs in $findings" >&2
    exit 1
fi
