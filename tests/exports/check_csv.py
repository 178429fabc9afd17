#!/usr/bin/env python3
"""Re-reads the remittance CSV (and a "PM Posting Compact" layout CSV) with
Python's csv module and checks their bytes (byte-order mark, CRLF after every
line), their shape, and that they hold the same cells as the workbook made
from the same files.

usage: check_csv.py LINES.csv WORKBOOK.xlsx [LAYOUT.csv]
"""
import collections
import csv
import sys

import openpyxl

HEADER = ("file,payer,payer_id,trace_trn02,payment_date,bpr02_payment,pcn_clp01,clp02_status,payer_icn_clp07,"
          "patient_name,member_id,claim_billed_clp03,claim_paid_clp04,claim_patient_resp_clp05,dos,paid_cpt_svc01,"
          "modifiers,billed_cpt_svc06,units,line_billed_svc02,allowed_amt_b6,line_paid_svc03,level,cas_group,carc,"
          "carc_description,carc_action_category,cas_amount,rarc_codes,rarc_descriptions,classification,"
          "reason").split(",")
PM = ["Payer", "Trace (TRN02)", "Payment Date", "PCN (CLP01)", "Patient", "DOS", "Paid CPT (SVC01)",
      "Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "CAS Group", "CARC", "Adjustment Amt"]
PM_FROM_LINES = ["payer", "trace_trn02", "payment_date", "pcn_clp01", "patient_name", "dos", "paid_cpt_svc01",
                 "line_billed_svc02", "allowed_amt_b6", "line_paid_svc03", "cas_group", "carc", "cas_amount"]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def read(path):
    data = open(path, "rb").read()
    check(data.startswith(b"\xef\xbb\xbf"), f"{path}: byte-order mark")
    check(data.endswith(b"\r\n"), f"{path}: last line ends in CRLF")
    check(data.count(b"\n") == data.count(b"\r\n"), f"{path}: every line ends in CRLF")
    with open(path, encoding="utf-8-sig", newline="") as f:
        return list(csv.reader(f))


def money(value):
    """A cell as the workbook holds it: cents as a number, or None."""
    return None if value in ("", None) else round(float(value) * 100)


def main(lines_path, workbook_path, layout_path=None):
    rows = read(lines_path)
    check(rows[0] == HEADER, "lines header")
    check(all(len(r) == 32 for r in rows), "32 cells in every row")
    body = [dict(zip(HEADER, r)) for r in rows[1:]]
    check(len(body) > 0, "lines CSV has rows")
    for r in body:
        for column in ("cas_amount", "line_paid_svc03", "claim_paid_clp04"):
            value = r[column]
            check(value == "" or not value.startswith("'"), f"{column} {value!r} is a plain number")

    wb = openpyxl.load_workbook(workbook_path)

    # Every service line of the workbook is in the CSV, and nothing else.
    sheet_lines = collections.Counter(
        (r[0], r[3], r[4], money(r[8]), money(r[10])) for r in wb["ServiceLines"].iter_rows(min_row=2, values_only=True))
    seen = collections.Counter()
    for r in body:
        if r["level"] != "line":
            continue
        key = (r["pcn_clp01"], r["dos"], r["paid_cpt_svc01"], money(r["line_billed_svc02"]), money(r["line_paid_svc03"]))
        seen[key] += 1
    # Adjustments, claim level and line level, one CSV row each.
    cas = wb["CAS_Adjustments"]
    line_adjustments = collections.Counter(
        (r[0], r[2], r[3], r[4], r[5], money(r[6])) for r in cas.iter_rows(min_row=2, values_only=True))
    csv_adjustments = collections.Counter(
        (r["pcn_clp01"], r["level"].capitalize(), r["paid_cpt_svc01"], r["cas_group"], r["carc"], money(r["cas_amount"]))
        for r in body if r["carc"])
    check(line_adjustments == csv_adjustments, "the CSV's adjustments are the workbook's CAS_Adjustments")
    csv_lines = set(seen)
    check(set(sheet_lines) == csv_lines, "the CSV's service lines are the workbook's ServiceLines")
    claims = {(r[4], money(r[9]), money(r[10])) for r in wb["Claims"].iter_rows(min_row=2, values_only=True)}
    check(claims == {(r["pcn_clp01"], money(r["claim_billed_clp03"]), money(r["claim_paid_clp04"])) for r in body},
          "every claim of the workbook is in the CSV with the same amounts")

    # The layout's rows are the line rows of the remittance CSV, cell for cell.
    if layout_path is not None:
        layout = read(layout_path)
        check(layout[0] == PM, f"layout header {layout[0]}")
        expected = [[r[c] for c in PM_FROM_LINES] for r in body if r["level"] == "line"]
        check(layout[1:] == expected, "layout rows equal the remittance CSV's line rows")

    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
