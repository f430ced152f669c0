#!/usr/bin/env bash
# Builds the libFuzzer programs (fuzz/*_fuzz.cpp) with Debian's clang, AddressSanitizer and
# UndefinedBehaviorSanitizer into build/fuzz, apart from the gcc builds.
#   fuzz/build.sh                     builds every target
#   fuzz/build.sh run NAME [SECONDS]  builds, then fuzzes NAME (default 600 s) on a working copy of
#                                     fuzz/corpus/NAME in fuzz/corpus-work/NAME; crash files land in
#                                     fuzz/corpus-work/NAME-artifacts/
# Add a new input worth keeping to fuzz/corpus/NAME/: ./test.sh replays that folder.
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD_DIR=${QUORVEL_FUZZ_BUILD_DIR:-build/fuzz}
SAN="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer"
CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link $SAN" -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link $SAN" \
  -DCMAKE_EXE_LINKER_FLAGS="$SAN" \
  -DQUORVEL_FUZZ=ON -DQUORVEL_WERROR=OFF -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF \
  -DQUORVEL_BUILD_GUI=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

if [ "${1:-}" = run ]; then
  NAME=${2:?fuzz/build.sh run NAME [SECONDS]}
  SECONDS_TO_RUN=${3:-600}
  WORK=fuzz/corpus-work/$NAME
  mkdir -p "$WORK" "$WORK-artifacts"
  cp -n fuzz/corpus/"$NAME"/* "$WORK"/ 2>/dev/null || true
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
  "$BUILD_DIR/fuzz/${NAME}_fuzz" -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=4096 \
    -artifact_prefix="$WORK-artifacts/" "$WORK"
fi
