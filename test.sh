#!/usr/bin/env bash
# Builds every target with AddressSanitizer and UndefinedBehaviorSanitizer, runs clang-tidy on the sources that
# changed since the last fully checked commit (scripts/check-tidy; QUORVEL_TIDY=0 skips it, QUORVEL_TIDY=full checks
# everything) and runs every test but the long soak runs (label "soak": ctest -L soak runs them).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps

BUILD_DIR=${QUORVEL_TEST_BUILD_DIR:-build/test}
JOBS=${QUORVEL_JOBS:-$(nproc)}

./scripts/check-format

# The test programs' own code is compiled at -O0 (the libraries they test at -O1): on two cores that saves about
# five minutes of compiling, while their run time goes mostly into the libraries (HACKING.md).
cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1" \
  -DQUORVEL_SANITIZE=ON -DQUORVEL_WERROR=ON -DQUORVEL_BENCH_KIND=QT -DQUORVEL_UNITY=ON \
  -DQUORVEL_TEST_SHARDS=4 -DQUORVEL_TEST_COMPILE_OPTIONS=-O0 >/dev/null
cmake --build "$BUILD_DIR" -j "$JOBS"
if [ "${QUORVEL_TIDY:-1}" != 0 ]; then
  ./scripts/check-tidy "$BUILD_DIR" "$JOBS"
fi

# intercept_tls_get_addr=0: the leak checker of Debian's GCC 12 runtime can read a stale dynamic-TLS slot of an
# unloaded Qt plugin at exit and crash ("Tracer caught signal 11") after a test has passed, depending only on the
# test binary's layout.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:intercept_tls_get_addr=0}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen
ctest --test-dir "$BUILD_DIR" --output-on-failure -j "$JOBS" --timeout 600 -LE soak
