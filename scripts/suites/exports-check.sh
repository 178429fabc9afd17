#!/usr/bin/env bash
# Real-client checks of the exports: the command line writes every export of
# the sample data, masked and not, and independent readers check them:
# openpyxl and LibreOffice the workbook, Python's csv the CSV files,
# python3-icalendar the calendar. Further checks (one executable file each)
# go into tests/exports/checks.d/; each runs with EXPORTS_CLI (the command
# line), EXPORTS_DEMO (the sample files), EXPORTS_OUT (a folder of its own)
# and EXPORTS_TODAY / EXPORTS_NOW set, and fails the suite by exiting non-zero.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CLI="$ROOT/build/native/bin/quorvial-core"
CHECKS="$ROOT/tests/exports"
# Debian's Python, which has the packages the setup installs.
PY=/usr/bin/python3
if [ ! -x "$CLI" ]; then
  echo "build/native/bin/quorvial-core is missing: build the native preset first." >&2
  exit 1
fi
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT
TODAY=2026-12-16
NOW=2026-12-16T09:30:05.250Z
DEMO="$WORK/demo"
"$CLI" demo --today "$TODAY" "$DEMO" >/dev/null
mapfile -t FILES < <(find "$DEMO" -type f | sort)

export_kind() {  # KIND OUTDIR [options...]: writes into OUTDIR, prints the path
  local kind="$1" out="$2"
  shift 2
  mkdir -p "$out"
  "$CLI" export "$kind" --today "$TODAY" --now "$NOW" "$@" -o "$out" "${FILES[@]}"
}

status=0
step() {  # NAME COMMAND...: runs one check, reports it, remembers a failure
  local name="$1"
  shift
  if "$@"; then
    echo "ok   $name"
  else
    echo "FAIL $name"
    status=1
  fi
}

for mode in plain masked; do
  flags=()
  [ "$mode" = masked ] && flags=(--mask)
  out="$WORK/$mode"
  book="$(export_kind workbook "$out" "${flags[@]}")"
  lines="$(export_kind lines-csv "$out" "${flags[@]}")"
  layout="$(export_kind layout-csv "$out" --layout "PM Posting Compact" "${flags[@]}")"
  queue="$(export_kind layout-csv "$out" --layout preset-recovery-queue "${flags[@]}")"
  ics="$(export_kind calendar "$out" "${flags[@]}")"
  raw="$(export_kind raw "$out" "${flags[@]}")"

  suffix=""
  [ "$mode" = masked ] && suffix="_redacted"
  names="$(cd "$out" && ls | sort | tr '\n' ' ')"
  expected="$(printf '%s\n' "quorvial_${TODAY}${suffix}.xlsx" "quorvial_lines_${TODAY}${suffix}.csv" \
    "quorvial_pm_posting_compact_${TODAY}${suffix}.csv" "quorvial_recovery_queue_summary_${TODAY}${suffix}.csv" \
    "quorvial_deadlines_${TODAY}.ics" "quorvial_raw_$([ "$mode" = masked ] && echo redacted || echo original)_${TODAY}.txt" |
    sort | tr '\n' ' ')"
  step "$mode: file names" test "$names" = "$expected"

  mask_flag=()
  [ "$mode" = masked ] && mask_flag=(--masked)
  step "$mode: workbook (openpyxl)" "$PY" "$CHECKS/check_workbook.py" "$book" "${mask_flag[@]}"
  parts="$WORK/parts-$mode"
  "$PY" -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$book" "$parts"
  step "$mode: workbook parts are well-formed XML" \
    bash -c 'find "$1" -type f -print0 | xargs -0 -n1 xmllint --noout' _ "$parts"
  step "$mode: CSV files (csv)" "$PY" "$CHECKS/check_csv.py" "$lines" "$layout" "$book"
  step "$mode: queue layout (csv)" "$PY" -c '
import csv, sys
rows = list(csv.reader(open(sys.argv[1], encoding="utf-8-sig", newline="")))
assert rows[0][0] == "Rank" and len(rows[0]) == 15, rows[0]
assert [r[0] for r in rows[1:]] == [str(n) for n in range(1, len(rows))]
' "$queue"
  step "$mode: calendar (icalendar)" "$PY" "$CHECKS/check_calendar.py" "$ics" "$book"

  # LibreOffice gets a profile of its own, so runs beside other instances.
  lo="$WORK/lo-$mode"
  mkdir -p "$lo"
  soffice_run() {
    timeout 120 soffice -env:UserInstallation="file://$lo/profile" --headless "$@" >/dev/null 2>&1
  }
  soffice_run --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' \
    --outdir "$lo" "$book" || true
  soffice_run --infilter=CSV:44,34,76 --convert-to xlsx --outdir "$lo" "$lines" || true
  step "$mode: LibreOffice reads the workbook and the CSV" \
    "$PY" "$CHECKS/check_libreoffice.py" "$lo" "$book" "$lo/$(basename "${lines%.csv}").xlsx"
done

# Masking: no PCN or patient name of the plain exports is in the masked ones.
step "masked exports carry no identifiers of the plain ones" "$PY" - "$WORK/plain" "$WORK/masked" <<'PY'
import csv, pathlib, sys, zipfile
plain, masked = pathlib.Path(sys.argv[1]), pathlib.Path(sys.argv[2])
rows = list(csv.DictReader(open(next(plain.glob("quorvial_lines_*.csv")), encoding="utf-8-sig", newline="")))
secrets = {r["pcn_clp01"] for r in rows} | {r["member_id"] for r in rows} | {r["patient_name"] for r in rows}
secrets = {s for s in secrets if len(s) >= 4}
assert secrets, "the sample data has identifiers"
for path in masked.iterdir():
    texts = [zipfile.ZipFile(path).read(n).decode() for n in zipfile.ZipFile(path).namelist()] \
        if path.suffix == ".xlsx" else [path.read_text(encoding="utf-8-sig")]
    for text in texts:
        leaked = [s for s in secrets if s in text]
        assert not leaked, f"{path.name}: {leaked[:3]}"
PY

# Further checks of other writers.
for check in "$CHECKS"/checks.d/*; do
  [ -x "$check" ] || continue
  mkdir -p "$WORK/extra/$(basename "$check")"
  step "$(basename "$check")" env EXPORTS_CLI="$CLI" EXPORTS_DEMO="$DEMO" EXPORTS_TODAY="$TODAY" EXPORTS_NOW="$NOW" \
    EXPORTS_OUT="$WORK/extra/$(basename "$check")" "$check"
done
exit $status
