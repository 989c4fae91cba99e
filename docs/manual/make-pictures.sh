#!/usr/bin/env bash
# Makes the pictures of docs/manual/images/ with the built programs, rendered offscreen
# by their Qt windows in a private home (nothing of the caller's settings is touched):
#
#   bash docs/manual/make-pictures.sh [BUILD_DIR]
#
# BUILD_DIR defaults to $MORVANE_BUILD_DIR, else <repo>-build. Look at the pictures
# before keeping them.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
build=${1:-${MORVANE_BUILD_DIR:-$repo-build}}
images="$here/images"

cmake --build "$build" --target morvane morvane-reg gswin32c morvane-manual-pictures >/dev/null

sandbox=$(mktemp -d /tmp/morvane-pictures-XXXXXX)
trap 'rm -rf "$sandbox"' EXIT
export HOME="$sandbox/home" XDG_CONFIG_HOME="$sandbox/home/.config" XDG_STATE_HOME="$sandbox/home/.local/state" \
  XDG_CACHE_HOME="$sandbox/home/.cache" XDG_DATA_HOME="$sandbox/home/.local/share" \
  MORVANE_MACHINE_DIR="$sandbox/machine" TMPDIR="$sandbox/tmp" \
  MORVANE_SNAPSHOT_DIR="$sandbox/snapshots" MORVANE_UI=qt QT_QPA_PLATFORM=offscreen \
  LANG=C.UTF-8 username=anna
unset DISPLAY WAYLAND_DISPLAY
mkdir -p "$HOME/Documents" "$XDG_CONFIG_HOME" "$MORVANE_SNAPSHOT_DIR" "$TMPDIR"
# The windows show the folders of a user "anna", not the sandbox's.
echo 'XDG_DESKTOP_DIR="/home/anna/Desktop"' >"$XDG_CONFIG_HOME/user-dirs.dirs"

bin="$build/bin"
# Runs the converter until the window's picture is there, then ends it.
snap() { # snap WINDOW TARGET ARGS...
  local window=$1 target=$2
  shift 2
  local png="$MORVANE_SNAPSHOT_DIR/morvane-$window.png"
  rm -f "$png"
  "$bin/morvane" "$@" 2>/dev/null &
  local pid=$! i
  for i in $(seq 100); do [ -s "$png" ] && break; sleep 0.1; done
  sleep 0.5
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  [ -s "$png" ] || { echo "no picture of $window" >&2; exit 1; }
  cp "$png" "$images/$target"
}

for pair in 1:de 2:en; do
  lang=${pair%%:*} suffix=${pair##*:}
  "$bin/morvane-reg" add 'HKCU\software\quarn\morvane' /v language /d "$lang" /f >/dev/null
  name=$([ "$suffix" = de ] && echo Brief || echo Letter)
  snap Form1 "options-$suffix.png" "/home/anna/Documents/$name.ps"
  cp "$repo/samples/Letter.ps" "$HOME/Documents/$name.ps"
  snap Output1 "output-$suffix.png" "$HOME/Documents/$name.ps" /a
done

"$build/manual/morvane-manual-pictures" "$images"
ls -l "$images"
