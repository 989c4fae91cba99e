#!/usr/bin/env bash
# Installs what is needed, builds, and runs the whole test suite.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/env.sh"
build=$(bash "$here/build.sh" | tail -n 1)
cd "$build"
ctest --output-on-failure -j2 --timeout 600
