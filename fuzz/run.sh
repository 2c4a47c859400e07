#!/usr/bin/env bash
# Runs every fuzz target for the given number of seconds, all at once, each on
# a scratch copy of its seed corpus in fuzz/corpus/<target>/. Fails when any
# target finds a crash, a leak, a time-out or a failed check; the input that
# caused it is kept in <build>/fuzz-findings/<target>/ (add it to the seed
# corpus once it is mended, so that it stays found).
#   usage: bash fuzz/run.sh <build dir> [seconds per target]
set -euo pipefail

build=${1:?usage: run.sh <build dir> [seconds]}
seconds=${2:-60}
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$build" && pwd)

scratch=$(mktemp -d "${TMPDIR:-/tmp}/dorlink-fuzz.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

targets=()
pids=()
for seeds in "$here"/corpus/*/; do
    name=$(basename "$seeds")
    bin="$build/fuzz/fuzz_$name"
    if [ ! -x "$bin" ]; then
        echo "fuzz: no target $bin" >&2
        exit 1
    fi
    mkdir -p "$scratch/$name" "$build/fuzz-findings/$name"
    cp -r "$seeds". "$scratch/$name/"
    # One process per target; -timeout is per input, -rss_limit_mb per process.
    "$bin" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$build/fuzz-findings/$name/" "$scratch/$name" \
        >"$scratch/$name.log" 2>&1 &
    targets+=("$name")
    pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
    name=${targets[$i]}
    if wait "${pids[$i]}"; then
        runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$scratch/$name.log")
        echo "fuzz: $name: ${runs:-?} runs in ${seconds} s, no finding"
    else
        failed=1
        echo "fuzz: $name: FINDING" >&2
        tail -n 60 "$scratch/$name.log" >&2
    fi
done
exit $failed
