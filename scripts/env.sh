# Sourced by the scripts: what Qt and the tests expect of the session.
if [ -z "${XDG_RUNTIME_DIR:-}" ] || [ ! -d "$XDG_RUNTIME_DIR" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d /tmp/morvane-runtime-XXXXXX)
  chmod 700 "$XDG_RUNTIME_DIR"
  export XDG_RUNTIME_DIR
fi
# A valid UTF-8 locale: without one, mail and file names lose their non-ASCII letters.
export LC_ALL=${LC_ALL:-C.UTF-8}
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen}
