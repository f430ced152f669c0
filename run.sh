#!/usr/bin/env bash
# Builds the release programs and starts the viewer on the given recordings (or layout), or on
# the demo night with its layout when none are given. Without a display it runs under Xvfb,
# saves a picture of the first page, prints its path and ends. QUORVEL_JOBS sets the build's parallel
# jobs (default: every core).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/install-deps >&2

BUILD_DIR=build/release
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DQUORVEL_BUILD_TESTS=OFF -DQUORVEL_BUILD_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "${QUORVEL_JOBS:-$(nproc)}" >&2

DEMO_DIR=${QUORVEL_DEMO_DIR:-$PWD/build/demo}
if [ $# -eq 0 ]; then
  mkdir -p "$DEMO_DIR"
  DEMO="$DEMO_DIR/demo-night.edf"
  if [ ! -f "$DEMO" ] || [ ! -f "$DEMO_DIR/demo-night.xml" ]; then
    "$BUILD_DIR/tools/demo-data/quorvel-demo-data" "$DEMO" >&2
  fi
  set -- "$DEMO_DIR/demo-night.xml"
fi

VIEWER="$BUILD_DIR/viewer/shell/quorvel"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
  exec "$VIEWER" "$@"
fi
mkdir -p "$DEMO_DIR"
export QUORVEL_SCREENSHOT=${QUORVEL_SCREENSHOT:-$DEMO_DIR/first-page.png}
exec xvfb-run -a -s "-screen 0 1600x1000x24" "$VIEWER" "$@"
