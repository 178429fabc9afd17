#!/usr/bin/env bash
# Real-client checks of the PDF and word-processor exports: the developer
# command line writes the monthly report, an appeal letter (PDF and document)
# and a claim extract of the sample data, with and without masking, and
# independent tools (qpdf, poppler, python-docx, xmllint, LibreOffice) read
# them back.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CLI="$ROOT/build/native/bin/quorvial-core"
[ -x "$CLI" ] || { echo "documents-check: build quorvial-core first (cmake --build --preset native)" >&2; exit 1; }
TODAY=2026-12-16
# Debian's interpreter: the checking modules (python3-docx) are its packages.
PY=/usr/bin/python3
[ -x "$PY" ] || PY=python3
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$CLI" demo --today "$TODAY" "$WORK/demo" >/dev/null
"$CLI" analyze --today "$TODAY" "$WORK"/demo/* >"$WORK/analysis.json"

# The first queue item that has a remitted claim (not a provider-level one):
# its position in the queue, claim and amounts.
"$PY" - "$WORK/analysis.json" >"$WORK/item.json" <<'PY'
import json, sys
items = json.load(open(sys.argv[1]))["items"]
for n, item in enumerate(items, 1):
    if item.get("claimId") and item["type"] != "plb":
        item["position"] = n
        print(json.dumps(item))
        break
else:
    sys.exit("no queue item with a claim in the sample data")
PY
POSITION=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["position"])' "$WORK/item.json")
CLAIM=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["claimId"])' "$WORK/item.json")

for mode in plain masked; do
  out="$WORK/out/$mode"
  mkdir -p "$out"
  flags=(--today "$TODAY")
  [ "$mode" = masked ] && flags+=(--mask)
  "$CLI" export monthly-report "${flags[@]}" -o "$out" "$WORK"/demo/* >/dev/null
  "$CLI" export appeal-pdf "${flags[@]}" --item "$POSITION" -o "$out" "$WORK"/demo/* >/dev/null
  "$CLI" export appeal-docx "${flags[@]}" --item "$POSITION" -o "$out" "$WORK"/demo/* >/dev/null
  "$CLI" export claim-extract "${flags[@]}" --claim "$CLAIM" -o "$out" "$WORK"/demo/* >/dev/null
done
cp "$WORK/item.json" "$WORK/out/item.json"

QUORVIAL_TODAY="$TODAY" "$PY" "$ROOT/tests/exports/check_documents.py" "$WORK/out" "$WORK/analysis.json"
