#!/usr/bin/env bash
# SPDX-License-Identifier: AGPL-3.0-or-later
# Sanitizer and fuzz runs, after scripts/test.sh in CI:
#  1. one clang build with AddressSanitizer and UndefinedBehaviorSanitizer (and
#     libFuzzer's coverage), in which the unit and host tests run again;
#  2. the state fuzzer, from its seed corpus, for a bounded time (FUZZ_SECONDS,
#     default 60); an input that fails is saved in tests/fuzz/regressions/,
#     where CTest replays it from then on;
#  3. the renderer's input fuzzer, from the seeds of each file type it reads
#     (WAV and RF64, AIFF and AIFF-C, FLAC, Ogg Vorbis, MP3), for a bounded time
#     each (RENDER_FUZZ_SECONDS, default 40); a failing input is saved in
#     tests/fuzz/render-regressions/;
#  4. a ThreadSanitizer build of the thread test alone.
# Any sanitizer report fails the run. Exits non-zero on any failure.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
fuzz_seconds=${FUZZ_SECONDS:-60}
render_fuzz_seconds=${RENDER_FUZZ_SECONDS:-40}

"$root/scripts/setup.sh"

# Optimised enough to run the suites quickly, with line tables for readable reports.
# The VST3 alone: the LV2 plug-in and the stand-alone app are the same code in
# other wrappers, which no test here runs.
configure() {
    local dir=$1 sanitizers=$2; shift 2
    cmake -S "$root" -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DAURELLE_LV2_AND_STANDALONE=OFF \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
        -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
        -DAURELLE_SANITIZERS="$sanitizers" "$@" > /dev/null
}

in_display() {
    xvfb-run --auto-servernum --server-args="-screen 0 1920x1080x24" "$@"
}

step() {
    echo "== sanitize: $* ($(date +%T))"
}

# The suppressions go where every user may read them: a test runs the renderer
# as another user, whose sanitizer runtime must read them too, and the
# checkout may sit in a folder only its owner may enter.
suppressions=$(mktemp -d)
trap 'rm -rf "$suppressions"' EXIT
cp "$root"/tests/sanitizers/*.supp "$suppressions/"
chmod 755 "$suppressions"
chmod 644 "$suppressions"/*.supp

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:suppressions=$suppressions/ubsan.supp"
export LSAN_OPTIONS="suppressions=$suppressions/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1:suppressions=$suppressions/tsan.supp"

asan="$root/build-asan"
step "AddressSanitizer + UndefinedBehaviorSanitizer build"
configure "$asan" address,undefined -DAURELLE_FUZZING=ON
cmake --build "$asan"

step "fuzzing state restore for ${fuzz_seconds}s"
mkdir -p "$asan/fuzz-corpus"
"$asan/tests/fuzz/StateFuzzer" "$asan/fuzz-corpus" "$root/tests/fuzz/corpus" \
    -max_total_time="$fuzz_seconds" -max_len=128 -print_final_stats=1 \
    -artifact_prefix="$root/tests/fuzz/regressions/" 2>&1 | tail -n 25 || {
    echo "sanitize: the fuzzer found a failing input; it is kept in tests/fuzz/regressions/:" >&2
    for f in "$root"/tests/fuzz/regressions/crash-*; do [ -f "$f" ] && echo "$f: $(base64 -w0 "$f")" >&2; done
    exit 1
}

# Each type from its own seeds, so that each gets its share of the time. An
# input that takes 10 s, or 2 GB, counts as a failure: a hang or a runaway.
for type in "$root"/tests/fuzz/render-corpus/*/; do
    type=$(basename "$type")
    step "fuzzing the renderer's reading of $type files for ${render_fuzz_seconds}s"
    mkdir -p "$asan/render-fuzz-corpus/$type"
    "$asan/tests/fuzz/RenderInputFuzzer" "$asan/render-fuzz-corpus/$type" "$root/tests/fuzz/render-corpus/$type" \
        -dict="$root/tests/fuzz/render-input.dict" -max_total_time="$render_fuzz_seconds" -max_len=16384 \
        -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$root/tests/fuzz/render-regressions/" 2>&1 | tail -n 25 || {
        echo "sanitize: the fuzzer found a failing $type input; it is kept in tests/fuzz/render-regressions/:" >&2
        for f in "$root"/tests/fuzz/render-regressions/{crash,timeout,oom,leak}-*; do [ -f "$f" ] && echo "$f: $(base64 -w0 "$f")" >&2; done
        exit 1
    }
done

step "unit and host tests under AddressSanitizer + UndefinedBehaviorSanitizer"
in_display ctest --test-dir "$asan" --output-on-failure --timeout 900

tsan="$root/build-tsan"
step "ThreadSanitizer build of the thread test"
configure "$tsan" thread
cmake --build "$tsan" --target ThreadTests

step "thread test under ThreadSanitizer"
in_display ctest --test-dir "$tsan" --output-on-failure --timeout 900 -R '^threads\.'
