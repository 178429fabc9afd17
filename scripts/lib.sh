# Shared by scripts/run and scripts/test: install what is missing, then build.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
export NODE_PATH=/usr/share/nodejs
export DEBIAN_FRONTEND=noninteractive

log() { printf '\n== %s\n' "$*" >&2; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

install_packages() {
  local wanted missing=()
  wanted=$(grep -v '^#' "$ROOT/scripts/packages.txt" | sed '/^$/d')
  for pkg in $wanted; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    log "Installing Debian packages: ${missing[*]}"
    as_root apt-get update -q
    as_root apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

install_node_modules() {
  local dir="$1"
  [ -f "$dir/package-lock.json" ] || return 0
  # Reinstall only when the lock file changed since the last install.
  local stamp="$dir/node_modules/.quorvial-lock"
  if [ ! -f "$stamp" ] || ! cmp -s "$dir/package-lock.json" "$stamp"; then
    log "Installing npm packages in ${dir#$ROOT/}"
    (cd "$dir" && npm ci --no-audit --no-fund)
    cp "$dir/package-lock.json" "$stamp"
  fi
}

setup() {
  install_packages
  install_node_modules "$ROOT/desktop"
  [ -f "$ROOT/bench/package.json" ] && install_node_modules "$ROOT/bench"
  return 0
}

build() {
  local jobs
  jobs=$(nproc)
  log "Building the WebAssembly core"
  (cd "$ROOT" && cmake --preset wasm >/dev/null && cmake --build --preset wasm -j "$jobs")
  log "Building the native core, tools, tests and host"
  (cd "$ROOT" && cmake --preset native >/dev/null && cmake --build --preset native -j "$jobs")
}
