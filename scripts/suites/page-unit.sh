#!/usr/bin/env bash
# Unit tests of the page (Vitest, with the real WebAssembly core).
set -euo pipefail
DESKTOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../desktop" && pwd)"
if [ ! -f "$DESKTOP/core/build/quorvial-core.mjs" ]; then
  echo "desktop/core/build/quorvial-core.mjs is missing: build the wasm preset first." >&2
  exit 1
fi
cd "$DESKTOP"
npx --no-install vitest run
