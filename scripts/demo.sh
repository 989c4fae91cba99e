#!/usr/bin/env bash
# Installs what is needed, builds, and runs the main job on a sample: today the
# settings store through the administrator's command, in a private folder.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
bash "$here/install-deps.sh"
source "$here/env.sh"
build=$(bash "$here/build.sh" | tail -n 1)
demo=$(mktemp -d /tmp/morvane-demo-XXXXXX)
export XDG_CONFIG_HOME="$demo/config" MORVANE_MACHINE_DIR="$demo/machine"
reg="$build/bin/morvane-reg"
set -x
"$reg" add 'HKLM\software\quarn\morvane' /v TerminalServer /d 1
"$reg" add 'HKCU\software\quarn\morvane' /v Language /d 2
"$reg" query 'HKCU\SOFTWARE\Quarn\Morvane' /v language
"$reg" query 'HKLM\software\quarn' /s
"$reg" query 'HKCU\Control Panel\International' /v locale
{ set +x; } 2>/dev/null
echo "The stores are in $demo (user: config/morvane/registry.db, machine: machine/registry.db)."
