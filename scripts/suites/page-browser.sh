#!/usr/bin/env bash
# Browser test of the built page in Debian's Chromium (no browser is downloaded).
set -euo pipefail
DESKTOP="$(cd "$(dirname "${BASH_SOURCE[0]}")/../../desktop" && pwd)"
cd "$DESKTOP"
if [ ! -f dist/index.html ]; then
  npm run build
fi
npm run --silent test:browser
