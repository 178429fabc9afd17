#!/usr/bin/env bash
# Sample data, redaction and the workspace model agree between the native
# core and the WebAssembly module the page loads.
set -euo pipefail
node "$(dirname "${BASH_SOURCE[0]}")/../../core/privacy/tests/wasm-parity.mjs"
