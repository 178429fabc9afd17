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
# The first item of a claim the payer never remitted (no 835 seen, or
# rejected before adjudication): its letter stands on the submitted claim.
"$PY" - "$WORK/analysis.json" >"$WORK/unremitted.json" <<'PY'
import json, sys
items = json.load(open(sys.argv[1]))["items"]
for n, item in enumerate(items, 1):
    if item["type"] in ("ghost_ar", "front_end_reject"):
        item["position"] = n
        print(json.dumps(item))
        break
else:
    sys.exit("no queue item without a remittance in the sample data")
PY
POSITION=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["position"])' "$WORK/item.json")
UNREMITTED=$("$PY" -c 'import json,sys; print(json.load(open(sys.argv[1]))["position"])' "$WORK/unremitted.json")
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
  mkdir -p "$WORK/out/unremitted/$mode"
  for kind in appeal-pdf appeal-docx; do
    "$CLI" export "$kind" "${flags[@]}" --item "$UNREMITTED" -o "$WORK/out/unremitted/$mode" "$WORK"/demo/* >/dev/null
  done
done
cp "$WORK/item.json" "$WORK/unremitted.json" "$WORK/out/"

# A generated practice's month: other payers, many more queue items, and a
# monthly report whose tables run over several pages.
"$ROOT/build/native/bin/quorvial-corpus" --seed 1 --files 12 --claims 60 "$WORK/corpus" >/dev/null
"$CLI" analyze --today "$TODAY" "$WORK"/corpus/* >"$WORK/corpus-analysis.json"
mkdir -p "$WORK/out/corpus"
"$CLI" export monthly-report --today "$TODAY" -o "$WORK/out/corpus" "$WORK"/corpus/* >/dev/null
cp "$WORK/corpus-analysis.json" "$WORK/out/corpus/analysis.json"

QUORVIAL_TODAY="$TODAY" "$PY" "$ROOT/tests/exports/check_documents.py" "$WORK/out" "$WORK/analysis.json" "$WORK/demo"
