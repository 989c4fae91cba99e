#!/usr/bin/env bash
# Installs what is needed, builds, and makes the Debian package from the build tree
# (cpack -G DEB in the build folder). Prints the package's path on its last line; install
# it with: sudo apt install ./morvane_<version>_<arch>.deb
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh" >&2
source "$here/env.sh"
build=$(bash "$here/build.sh" | tail -n 1)
log=$(cd "$build" && cpack -G DEB 2>&1) || { echo "$log" >&2; exit 1; }
echo "$log" >&2
deb=$(echo "$log" | sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' | tail -n 1)
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "cpack made no package." >&2
  exit 1
fi
echo "$deb"
