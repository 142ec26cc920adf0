#!/usr/bin/env bash
# run-fuzzers.sh BUILD SECONDS [TARGET...]: runs each libFuzzer target of BUILD/fuzz for SECONDS,
# all at once, each from a copy of its seeds (fuzz/corpus/NAME) in BUILD/fuzz-corpus/NAME, so
# that what a run finds grows the next run's start and the seeds in the tree stay small. Prints
# each target's executions; a crash leaves its input in BUILD/fuzz-findings/NAME and fails.
set -euo pipefail
build=$(realpath "$1"); seconds=$2; shift 2
here=$(cd "$(dirname "$0")/.." && pwd)
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(png_loader picture_decoder utf8_decoder utf16_conversion paths batch_options)
pids=()
for t in "${targets[@]}"; do
    corpus=$build/fuzz-corpus/$t; findings=$build/fuzz-findings/$t
    mkdir -p "$corpus" "$findings"
    cp -n "$here/fuzz/corpus/$t/"* "$corpus/" 2>/dev/null || true
    # Leaks inside the system's own libraries are theirs; ours are fatal.
    (cd "$findings" && ASAN_OPTIONS=detect_leaks=1 \
        "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2560 \
        -max_len=65536 -print_final_stats=1 "$corpus" >"$build/fuzz-$t.log" 2>&1) &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    t=${targets[$i]}
    if wait "${pids[$i]}"; then result=clean; else result=FAILED; status=1; fi
    runs=$(grep -o 'stat::number_of_executed_units: *[0-9]*' "$build/fuzz-$t.log" | grep -o '[0-9]*$' || echo "?")
    echo "fuzz_$t: $result, $runs executions in ${seconds}s (log: $build/fuzz-$t.log)"
    [ "$result" = clean ] || tail -40 "$build/fuzz-$t.log"
done
exit $status
