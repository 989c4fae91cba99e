#!/usr/bin/env bash
# Configures and builds into a folder beside the source tree (never inside it).
# Prints the build folder on its last line.
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
build=${MORVANE_BUILD_DIR:-"$src-build"}
cmake -S "$src" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j"$(nproc)" >&2
echo "$build"
