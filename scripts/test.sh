#!/usr/bin/env bash
# Sets up, builds and runs every test: a normal build, a build with
# AddressSanitizer and UndefinedBehaviorSanitizer, and a short fuzz run.
# Each build's tests run under CTest and then program by program, whole; on
# a machine of 8 cores or more the two builds' tests run side by side.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh test
jobs=$(nproc)

# Each test program that runs the program's code in its own process, once as
# a whole, all its tests in one process, as a developer runs it under a
# debugger: a test that passes only in a fresh process (as CTest runs each
# one) fails here. The end-to-end programs (e2e_*) start the clients as child
# processes, so running them whole proves nothing more and is left out.
# The programs are the ones CTest knows in that build, so that a program left
# behind by an older build of the same folder is not run.
# An optional second argument is the number of programs at a time.
run_whole() {
    ctest --test-dir "$1" -N -V | sed -n 's/^[0-9]*: Test command: \([^ ]*_test\) .*/\1/p' |
        sort -u | grep -v '/e2e_[^/]*$' | xargs -r -P "${2:-$jobs}" -I{} bash -c '
            if ! timeout 1200 "$1" >"$1.whole.log" 2>&1; then
                echo "FAILED run whole: $1 (see $1.whole.log)"
                exit 1
            fi' _ {}
}

echo "== source format (.clang-format)"
unformatted=$(git ls-files '*.cpp' '*.h' | while read -r f; do
    clang-format "$f" | cmp -s - "$f" || echo "$f"
done)
if [ -n "$unformatted" ]; then
    echo "These files differ from .clang-format (clang-format -i FILE mends them):"
    echo "$unformatted"
    exit 1
fi

echo "== build, and build with AddressSanitizer and UndefinedBehaviorSanitizer"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$jobs"
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DDORLINK_SANITIZE=ON >/dev/null
cmake --build build-asan -j "$jobs"

# Each build's tests under CTest, then its in-process programs run whole,
# with $1 tests or programs at a time.
normal_tests() {
    ctest --test-dir build --output-on-failure -j "$1" --timeout 300 &&
        echo "== each test program run whole" &&
        run_whole build "$1"
}
# The toolkits keep memory until exit by design, so leak reports say nothing here.
sanitized_tests() {
    export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    ctest --test-dir build-asan --output-on-failure -j "$1" --timeout 600 &&
        echo "== each test program run whole, with the sanitizers" &&
        run_whole build-asan "$1"
}

if [ "$jobs" -ge 8 ]; then
    # Cores to spare: the two builds' tests run side by side, each with half
    # of them (the normal build's time goes mostly to its packaging checks,
    # which run one at a time), and their output follows in order.
    half=$(((jobs + 1) / 2))
    logs=$(mktemp -d "${TMPDIR:-/tmp}/dorlink-test.XXXXXX")
    normal_tests "$half" >"$logs/normal" 2>&1 &
    normal=$!
    (sanitized_tests "$half") >"$logs/sanitized" 2>&1 &
    sanitized=$!
    normal_ok=0 sanitized_ok=0
    wait "$normal" || normal_ok=$?
    wait "$sanitized" || sanitized_ok=$?
    echo "== test (normal build)"
    cat "$logs/normal"
    echo "== test with AddressSanitizer and UndefinedBehaviorSanitizer"
    cat "$logs/sanitized"
    rm -rf "$logs"
    if [ "$normal_ok" != 0 ] || [ "$sanitized_ok" != 0 ]; then
        echo "FAILED: tests of the normal build (status $normal_ok)" \
            "or of the sanitizer build (status $sanitized_ok)"
        exit 1
    fi
else
    echo "== test (normal build)"
    normal_tests "$jobs"
    echo "== test with AddressSanitizer and UndefinedBehaviorSanitizer"
    (sanitized_tests "$jobs")
fi

echo "== fuzz targets, briefly, on the checked-in corpus"
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DDORLINK_FUZZ=ON -DBUILD_TESTING=OFF >/dev/null
cmake --build build-fuzz -j "$jobs"
bash fuzz/run.sh build-fuzz 5
