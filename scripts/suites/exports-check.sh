#!/usr/bin/env bash
# Real-client checks of the exports: the command line writes every export of
# the sample data, masked and not, and independent readers check them
# (tests/exports/check_exports.py): openpyxl and LibreOffice the workbook,
# Python's csv the CSV files, python3-icalendar the calendar. Further checks (one executable file each)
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
  export_kind workbook "$out" "${flags[@]}" >/dev/null
  export_kind lines-csv "$out" "${flags[@]}" >/dev/null
  export_kind layout-csv "$out" --layout "PM Posting Compact" "${flags[@]}" >/dev/null
  export_kind layout-csv "$out" --layout preset-recovery-queue "${flags[@]}" >/dev/null
  export_kind calendar "$out" "${flags[@]}" >/dev/null
  export_kind raw "$out" "${flags[@]}" >/dev/null
  echo "-- $mode"
  # The same checks as the page's browser test makes of what its buttons save.
  mask_flag=()
  [ "$mode" = masked ] && mask_flag=(--masked)
  "$PY" "$CHECKS/check_exports.py" toolbar "$out" --today "$TODAY" --layouts --demo "$DEMO" "${mask_flag[@]}" ||
    status=1
done

# Masking: no PCN or patient name of the plain exports is in the masked ones.
"$PY" "$CHECKS/check_exports.py" leaks "$WORK/plain" "$WORK/masked" || status=1

# Further checks of other writers.
for check in "$CHECKS"/checks.d/*; do
  [ -x "$check" ] || continue
  mkdir -p "$WORK/extra/$(basename "$check")"
  step "$(basename "$check")" env EXPORTS_CLI="$CLI" EXPORTS_DEMO="$DEMO" EXPORTS_TODAY="$TODAY" EXPORTS_NOW="$NOW" \
    EXPORTS_OUT="$WORK/extra/$(basename "$check")" "$check"
done
exit $status
