#!/usr/bin/env bash
# Installs the Debian 12 packages the project needs to build, test and run. Idempotent:
# packages that are already there are not fetched again.
set -euo pipefail

packages=(
  build-essential cmake pkg-config git
  googletest libgtest-dev libgmock-dev libbenchmark-dev
  libsqlite3-dev sqlite3
  qt6-base-dev qt6-svg-dev qt6-translations-l10n libxkbcommon-dev libgl-dev fonts-dejavu-core
  libcups2-dev cups cups-client cups-filters
  ghostscript poppler-utils qpdf
  xvfb xauth xdg-utils
  util-linux procps
  dpkg-dev file   # cpack's DEB generator: dpkg-shlibdeps computes the package's Depends
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if ((${#missing[@]})); then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${missing[@]}"
fi
