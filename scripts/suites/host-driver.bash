# Sourced by the suites that drive the real host: runs the Python driver
# named by $1 in a virtual X server on a private session bus, with its own
# settings folders. Skips only where no X server binary exists.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
HOST="$ROOT/build/native/bin/quorvial"
suite="$(basename "$1" .py)"
if ! command -v Xvfb >/dev/null 2>&1; then
  echo "$suite: skipped (no Xvfb)"
  exit 0
fi
if [ ! -x "$HOST" ]; then
  echo "$suite: $HOST was not built" >&2
  exit 1
fi
scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT
export XDG_CONFIG_HOME="$scratch/config" XDG_DATA_HOME="$scratch/data" XDG_CACHE_HOME="$scratch/cache"
# The whole run is bounded, so a wedged browser can never hang the suite.
timeout --kill-after=10 180 \
  xvfb-run -a -s "-screen 0 1600x1000x24" \
  dbus-run-session -- python3 "$ROOT/tests/e2e/$1" "$HOST"
