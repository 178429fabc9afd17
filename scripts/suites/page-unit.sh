#!/usr/bin/env bash
# Unit tests of the page (Vitest, with the real WebAssembly core).
set -euo pipefail
DESKTOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../desktop" && pwd)"
for module in quorvial-core quorvial-deflate; do
  if [ ! -f "$DESKTOP/core/build/$module.mjs" ]; then
    echo "desktop/core/build/$module.mjs is missing: build the wasm preset first." >&2
    exit 1
  fi
done
cd "$DESKTOP"
npx --no-install vitest run
