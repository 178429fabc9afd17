#!/usr/bin/env bash
# The decoding golden file must still match what TextDecoder gives.
set -euo pipefail
node "$(dirname "${BASH_SOURCE[0]}")/../../core/readers/tests/gen-decode-vectors.mjs" --check
