#!/usr/bin/env bash
# One entry for building, running and testing on Debian 12.
#   ./build.sh run        install what is missing, build, start the logger
#   ./build.sh test       install what is missing, build, run every test
#   ./build.sh sanitize   the same tests built with ASan+UBSan (thread: TSan)
#   ./build.sh bench      build and run the benchmarks
set -euo pipefail
cd "$(dirname "$0")"

mode=${1:-test}
jobs=$(nproc)

configure_and_build() {
  local dir=$1; shift
  cmake -S . -B "$dir" -G Ninja "$@"
  cmake --build "$dir" -j "$jobs"
}

run_tests() {
  local dir=$1
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
}

case "$mode" in
  run)
    ./install-deps.sh
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    exec build/root/Program/quillet "${@:2}"
    ;;
  test)
    ./install-deps.sh
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    run_tests build
    ;;
  sanitize)
    ./install-deps.sh
    kind=${2:-address}
    # Libraries that are not built for ThreadSanitizer are named in its suppressions.
    export TSAN_OPTIONS="suppressions=$PWD/cmake/tsan.supp second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
    # Programs that tests start (the logger, the tools) also trace allocations with the full
    # unwinder, which the test main adds: the fast one stops in libraries built without frame
    # pointers, and these suppressions name such libraries. The test processes themselves
    # keep the fast unwinder; the full one makes them about four times slower.
    export LSAN_OPTIONS="suppressions=$PWD/cmake/lsan.supp ${LSAN_OPTIONS:-}"
    # The web engine deletes some of its own objects through a base of another size.
    # This compiler's runtime can take a dynamic TLS block of a loaded module for one of an
    # old C library and read a bogus range from it, and the leak check at the end then
    # crashes in its tracer ("Tracer caught signal 11") after the tests passed.
    export ASAN_OPTIONS="new_delete_type_mismatch=0 intercept_tls_get_addr=0 ${ASAN_OPTIONS:-}"
    configure_and_build "build-$kind" -DCMAKE_BUILD_TYPE=Debug -DVELTRIN_SANITIZE="$kind" -DVELTRIN_BUILD_BENCH=OFF
    run_tests "build-$kind"
    ;;
  bench)
    ./install-deps.sh
    configure_and_build build -DCMAKE_BUILD_TYPE=RelWithDebInfo
    # Each program's figures go to the screen and to JSON, from which the goal table is made.
    results=build/bench-results
    rm -rf "$results" && mkdir -p "$results"
    for b in build/bin/bench_*; do
      "$b" --benchmark_out="$results/$(basename "$b").json" --benchmark_out_format=json || true
    done
    build/bin/bench-goal-table "$results"/*.json
    ;;
  *)
    echo "usage: $0 run|test|sanitize [address|thread]|bench" >&2
    exit 2
    ;;
esac
