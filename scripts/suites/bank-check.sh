#!/usr/bin/env bash
# The deposit exports of the sample remittances, plus one payment altered so
# that it does not tie out, checked by an independent reader of the files.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CLI="$ROOT/build/native/bin/quorvial-core"
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

"$CLI" demo --today 2026-12-16 "$WORK" >/dev/null
# The Medicare ERA says it paid one cent more than its claims add up to.
sed 's/BPR\*I\*804\.84\*/BPR*I*804.85*/' "$WORK/demo_medicare_era.835" >"$WORK/off_by_a_cent.835"
grep -q 'BPR\*I\*804\.85\*' "$WORK/off_by_a_cent.835"
cp "$ROOT/tests/bank/fixtures/demo-statement.bai" "$WORK/statement.bai"
remits=("$WORK"/demo_*.835 "$WORK/off_by_a_cent.835")
"$CLI" tieout --today 2026-12-16 --statement "$WORK/statement.bai" \
  --iif "$WORK/out.iif" --csv "$WORK/out.csv" "${remits[@]}" >"$WORK/tieout.json"
python3 "$ROOT/tests/bank/check_exports.py" "$WORK/out.iif" "$WORK/out.csv" "${remits[@]}"
python3 - "$WORK/tieout.json" <<'PY'
import json, sys
t = json.load(open(sys.argv[1]))
statuses = sorted(m["status"] for m in t["matches"].values())
assert len(t["deposits"]) == 4, t["deposits"]
assert statuses.count("matched_trace") >= 2, statuses
print("tie-out ok:", statuses, "unmatched deposits:", len(t["unmatchedDeposits"]))
PY
