#!/usr/bin/env bash
# Builds the release programs and runs the main job on the given recordings,
# or on the demo night when none are given.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps >&2

BUILD_DIR=build/release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)" >&2

DEMO_DIR=${QUORVEL_DEMO_DIR:-$PWD/build/demo}
if [ $# -eq 0 ]; then
  mkdir -p "$DEMO_DIR"
  DEMO="$DEMO_DIR/demo-night.edf"
  if [ ! -f "$DEMO" ]; then
    "$BUILD_DIR/tools/demo-data/quorvel-demo-data" "$DEMO" >&2
  fi
  set -- "$DEMO"
fi

if [ -x "$BUILD_DIR/tools/edf-inspect/edf-inspect" ]; then
  exec "$BUILD_DIR/tools/edf-inspect/edf-inspect" "$@"
fi
for f in "$@"; do echo "$f"; done
