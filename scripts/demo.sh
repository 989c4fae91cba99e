#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on a sample: the converter
# turns a PostScript file into a PDF beside it, headless, for a fresh user whose
# settings live in a private folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/env.sh"
build=$(bash "$here/build.sh" | tail -n 1)
demo=$(mktemp -d /tmp/morvane-demo-XXXXXX)
export HOME="$demo/home" XDG_CONFIG_HOME="$demo/home/.config" XDG_STATE_HOME="$demo/home/.local/state" \
  XDG_CACHE_HOME="$demo/home/.cache" MORVANE_MACHINE_DIR="$demo/machine"
# No display: message boxes go to the terminal and the finished text does not wait.
export MORVANE_UI=headless MORVANE_UI_CLOCK=instant
docs="$demo/My Documents"
mkdir -p "$HOME" "$docs"
cp "$here/../samples/Letter.ps" "$docs/Letter.ps"
set -x
"$build/bin/morvane" "$docs/Letter.ps" /a
{ set +x; } 2>/dev/null
pdf="$docs/Letter.pdf"
if [ ! -s "$pdf" ]; then
  echo "No PDF was made." >&2
  exit 1
fi
pdfinfo "$pdf" | grep -E '^(Title|Pages|Producer):'
echo "The PDF is $pdf (the converter deleted its input, as its setting DelPs says)."
"$build/bin/morvane-reg" query 'HKCU\software\quarn\morvane' /v gswin32c
