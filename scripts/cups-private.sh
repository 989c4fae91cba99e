#!/usr/bin/env bash
# A private CUPS server for tests and for trying the printer "Morvane" by hand.
#
#   scripts/cups-private.sh start|stop|status|env [DIR]
#
# Everything lives under DIR (default $MORVANE_CUPS_DIR, else /tmp/morvane-cups):
# configuration, spool, logs, and a ServerBin that holds the system's CUPS programs
# plus our backend. The server listens only on the Unix socket DIR/cups.sock.
#   export $(scripts/cups-private.sh env)      # then lp, lpstat, lpadmin talk to it
#
# The backend comes from $MORVANE_BACKEND, else the build tree
# (${MORVANE_BUILD_DIR:-<source>-build}/lib/cups/backend/morvane).
set -euo pipefail

usage() {
  echo "usage: $0 start|stop|status|env [DIR]" >&2
  exit 2
}

[ $# -ge 1 ] || usage
cmd=$1
dir=${2:-${MORVANE_CUPS_DIR:-/tmp/morvane-cups}}
case $dir in /*) ;; *) dir=$(pwd)/$dir ;; esac
dir=${dir%/}
src=$(cd "$(dirname "$0")/.." && pwd)
sock=$dir/cups.sock
pidfile=$dir/cupsd.pid
cupsd=${MORVANE_CUPSD:-/usr/sbin/cupsd}
system_bin=/usr/lib/cups

running_pid() {
  local pid
  [ -f "$pidfile" ] || return 1
  pid=$(cat "$pidfile")
  [[ $pid =~ ^[0-9]+$ ]] || return 1
  # Only our own cupsd counts: a recycled pid of some other program must not be signalled.
  [ "$(readlink "/proc/$pid/exe" 2>/dev/null)" = "$(readlink -f "$cupsd")" ] || return 1
  grep -qzF -- "$dir/conf/cupsd.conf" "/proc/$pid/cmdline" 2>/dev/null || return 1
  echo "$pid"
}

find_backend() {
  local b
  for b in "${MORVANE_BACKEND:-}" "${MORVANE_BUILD_DIR:-$src-build}/lib/cups/backend/morvane" \
           "$system_bin/backend/morvane"; do
    if [ -n "$b" ] && [ -f "$b" ]; then echo "$b"; return 0; fi
  done
  echo "cups-private: no backend found; build it or set MORVANE_BACKEND" >&2
  return 1
}

write_config() {
  local user group sysgroup
  if [ "$(id -u)" = 0 ]; then
    # cupsd will not run filters as root; lp is what the system server uses.
    user=lp group=lp sysgroup=root
  else
    user=$(id -un) group=$(id -gn) sysgroup=$(id -gn)
  fi

  mkdir -p "$dir"/{conf/ppd,conf/ssl,spool/tmp,cache,state,log,serverbin/backend}
  if [ "$(id -u)" = 0 ]; then
    # The filters run as lp and must reach the spool and the temporary folder.
    chmod 0755 "$dir" "$dir/conf" "$dir/serverbin" "$dir/serverbin/backend"
    chown root:lp "$dir/spool" "$dir/spool/tmp" "$dir/cache" "$dir/conf/ppd"
    chmod 0710 "$dir/spool"
    chmod 1770 "$dir/spool/tmp"
    chmod 0770 "$dir/cache"
    chmod 0755 "$dir/conf/ppd"
  fi

  # ServerBin: the system's programs, with our backend beside the system's backends.
  local d f b
  for d in "$system_bin"/*; do
    [ "$(basename "$d")" = backend ] && continue
    ln -sfn "$d" "$dir/serverbin/$(basename "$d")"
  done
  for f in "$system_bin"/backend/*; do
    [ "$(basename "$f")" = morvane ] && continue
    ln -sfn "$f" "$dir/serverbin/backend/$(basename "$f")"
  done
  b=$(find_backend)
  rm -f "$dir/serverbin/backend/morvane"
  cp "$b" "$dir/serverbin/backend/morvane"
  # 0700: CUPS runs such a backend as root, which gives each job to the user who printed it.
  chmod 0700 "$dir/serverbin/backend/morvane"

  cat > "$dir/conf/cups-files.conf" <<CONF
ServerRoot $dir/conf
ServerBin $dir/serverbin
RequestRoot $dir/spool
TempDir $dir/spool/tmp
CacheDir $dir/cache
StateDir $dir/state
DataDir /usr/share/cups
DocumentRoot /usr/share/cups/doc-root
AccessLog $dir/log/access_log
ErrorLog $dir/log/error_log
PageLog $dir/log/page_log
Printcap $dir/state/printcap
User $user
Group $group
SystemGroup $sysgroup
PeerCred on
FileDevice No
Sandboxing Relaxed
CONF
  # How long a job waits behind an unclaimed job file before CUPS retries it.
  if [[ ${MORVANE_BACKEND_WAIT_SECONDS:-} =~ ^[0-9]+$ ]]; then
    echo "SetEnv MORVANE_BACKEND_WAIT_SECONDS $MORVANE_BACKEND_WAIT_SECONDS" >>"$dir/conf/cups-files.conf"
  fi

  cat > "$dir/conf/cupsd.conf" <<CONF
# A private test server: a Unix socket only, nothing announced on the network.
Listen $sock
Browsing No
BrowseLocalProtocols none
WebInterface No
LogLevel debug
MaxLogSize 0
DefaultAuthType Basic

<Location />
  Order allow,deny
  Allow all
</Location>

<Policy default>
  JobPrivateAccess default
  JobPrivateValues default
  SubscriptionPrivateAccess default
  SubscriptionPrivateValues default
  <Limit Create-Job Print-Job Print-URI Validate-Job Send-Document Send-URI Get-Jobs Get-Job-Attributes>
    Order deny,allow
  </Limit>
  <Limit Get-Printer-Attributes Get-Printer-Supported-Values CUPS-Get-Printers CUPS-Get-Default CUPS-Get-Classes>
    Order deny,allow
  </Limit>
  <Limit Cancel-Job Cancel-My-Jobs Hold-Job Release-Job Restart-Job Set-Job-Attributes Close-Job CUPS-Get-Document>
    Require user @OWNER @SYSTEM
    Order deny,allow
  </Limit>
  # Only root (or the user who started a private server) may change printers: the
  # backend runs as root and writes where a printer's device URI says.
  <Limit Cancel-Jobs All>
    AuthType Default
    Require user @SYSTEM
    Order deny,allow
  </Limit>
</Policy>
CONF
  if [ "$(id -u)" = 0 ]; then
    chown root:lp "$dir/conf/cupsd.conf" "$dir/conf/cups-files.conf"
    chmod 0640 "$dir/conf/cupsd.conf" "$dir/conf/cups-files.conf"
  fi
}

start() {
  if pid=$(running_pid); then
    echo "cups-private: already running (pid $pid) on $sock"
    return 0
  fi
  [ -x "$cupsd" ] || { echo "cups-private: $cupsd not found" >&2; return 1; }
  if [ ${#sock} -ge 104 ]; then
    echo "cups-private: socket path too long for a Unix socket: $sock" >&2
    return 1
  fi
  write_config
  rm -f "$sock" "$pidfile"
  if ! "$cupsd" -t -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" >"$dir/log/config-test" 2>&1; then
    cat "$dir/log/config-test" >&2
    return 1
  fi
  # -f keeps cupsd in the foreground of its own session, so its pid is ours to record.
  setsid "$cupsd" -f -c "$dir/conf/cupsd.conf" -s "$dir/conf/cups-files.conf" \
    </dev/null >>"$dir/log/cupsd.out" 2>&1 &
  echo $! >"$pidfile"
  for _ in $(seq 1 300); do
    if [ -S "$sock" ] && CUPS_SERVER=$sock lpstat -r >/dev/null 2>&1; then
      echo "cups-private: running (pid $(cat "$pidfile")) on $sock"
      return 0
    fi
    if ! kill -0 "$(cat "$pidfile")" 2>/dev/null; then break; fi
    sleep 0.1
  done
  echo "cups-private: cupsd did not come up; see $dir/log/error_log" >&2
  tail -n 20 "$dir/log/error_log" "$dir/log/cupsd.out" >&2 2>/dev/null || true
  stop >/dev/null 2>&1 || true
  return 1
}

stop() {
  local pid
  if ! pid=$(running_pid); then
    rm -f "$pidfile"
    echo "cups-private: not running"
    return 0
  fi
  kill -TERM "$pid"
  for _ in $(seq 1 100); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$pid" 2>/dev/null; then kill -KILL "$pid"; fi
  rm -f "$pidfile" "$sock"
  echo "cups-private: stopped"
}

status() {
  if pid=$(running_pid); then
    echo "cups-private: running (pid $pid) on $sock"
  else
    echo "cups-private: not running"
    return 3
  fi
}

case $cmd in
  start) start ;;
  stop) stop ;;
  status) status ;;
  env) echo "CUPS_SERVER=$sock" ;;
  *) usage ;;
esac
