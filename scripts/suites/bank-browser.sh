#!/usr/bin/env bash
# The Payments & bank tab on the built page in Debian's Chromium: the sample
# remittances, a statement made for them, the journal copy and both exports.
set -euo pipefail
DESKTOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../desktop" && pwd)"
cd "$DESKTOP"
if [ ! -f dist/index.html ]; then
  npm run build
fi
node tests/browser/bank.mjs
