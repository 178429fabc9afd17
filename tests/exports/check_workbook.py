#!/usr/bin/env python3
"""Reads an exported workbook with openpyxl and checks what a spreadsheet
user relies on: the six sheets in order with their headers, money as numbers
in the two-decimal format, the frozen header row, the filters and widths.

usage: check_workbook.py WORKBOOK.xlsx [--masked]
"""
import sys
import zipfile

import openpyxl

SHEETS = {
    "Summary": ["Metric", "Value", "Notes"],
    "Claims": ["File", "Payer", "Check/EFT Trace (TRN02)", "Payment Date", "PCN (CLP01)", "Status (CLP02)",
               "Patient", "Member ID", "Payer ICN (CLP07)", "Billed (CLP03)", "Paid (CLP04)",
               "Patient Resp (CLP05)", "Statement From", "Statement To", "Balanced", "Balance Diff", "Claim CAS"],
    "ServiceLines": ["PCN", "Payer", "Patient", "DOS", "Paid CPT (SVC01)", "Modifiers", "Billed CPT (SVC06)",
                     "Units", "Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "Patient Resp",
                     "Line Control (REF*6R)", "RARC", "Classification", "Reason", "Balanced"],
    "CAS_Adjustments": ["PCN", "Payer", "Level", "CPT", "Group", "CARC", "Amount", "Quantity", "Description"],
    "PLB_Adjustments": ["File", "Payer", "Trace (TRN02)", "Payment Date", "Provider ID", "Fiscal Period", "Reason",
                        "Reference", "Amount"],
    "Recovery_Queue": ["Rank", "Type", "Payer", "PCN", "Patient", "Procedure", "DOS", "Billed", "Paid", "Allowed",
                       "Expected", "Recoverable (est.)", "Appealability", "Deadline", "Days Left", "Score", "Codes",
                       "Reason / Next step", "Rule"],
}
# Money columns by header; every cell present in them must be a number.
MONEY = {
    "Claims": ["Billed (CLP03)", "Paid (CLP04)", "Patient Resp (CLP05)", "Balance Diff"],
    "ServiceLines": ["Billed (SVC02)", "Allowed (AMT*B6)", "Paid (SVC03)", "Patient Resp"],
    "CAS_Adjustments": ["Amount"],
    "PLB_Adjustments": ["Amount"],
    "Recovery_Queue": ["Billed", "Paid", "Allowed", "Expected", "Recoverable (est.)", "Score"],
}
PARTS = ["[Content_Types].xml", "_rels/.rels", "xl/workbook.xml", "xl/_rels/workbook.xml.rels", "xl/styles.xml"] + [
    f"xl/worksheets/sheet{n}.xml" for n in range(1, 7)]

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def main(path, masked):
    with zipfile.ZipFile(path) as z:
        infos = z.infolist()
        check([i.filename for i in infos] == PARTS, f"parts {[i.filename for i in infos]}")
        check(all(i.compress_type == zipfile.ZIP_DEFLATED for i in infos), "every part deflated")
        check(z.testzip() is None, "zip CRCs")

    wb = openpyxl.load_workbook(path)
    check(wb.sheetnames == list(SHEETS), f"sheet names {wb.sheetnames}")
    for name, header in SHEETS.items():
        ws = wb[name]
        got = [c.value for c in next(ws.iter_rows(min_row=1, max_row=1))]
        check(got == header, f"{name} header {got}")
        check(ws.freeze_panes == "A2", f"{name} frozen panes {ws.freeze_panes}")
        last = openpyxl.utils.get_column_letter(len(header))
        check(ws.auto_filter.ref == f"A1:{last}{max(ws.max_row, 1)}", f"{name} filter {ws.auto_filter.ref}")
        check(ws["A1"].font.b, f"{name} header bold")
        check(ws["A1"].fill.fgColor.rgb == "FFE8EEF7", f"{name} header fill {ws['A1'].fill.fgColor.rgb}")
        for column in MONEY.get(name, []):
            index = header.index(column) + 1
            for row in ws.iter_rows(min_row=2, min_col=index, max_col=index):
                cell = row[0]
                if cell.value is None:
                    continue
                check(isinstance(cell.value, (int, float)), f"{name}!{cell.coordinate} money as number: {cell.value!r}")
                check(cell.number_format == "#,##0.00", f"{name}!{cell.coordinate} format {cell.number_format}")
        check(ws.max_row > 1 or name in ("PLB_Adjustments", "Recovery_Queue"), f"{name} has rows")

    summary = wb["Summary"]
    widths = [summary.column_dimensions[c].width for c in "ABC"]
    check(widths == [36, 18, 70], f"Summary widths {widths}")
    check(wb["Claims"].column_dimensions["C"].width == 25, "automatic width of the trace column")
    metrics = {row[0].value: row[1].value for row in summary.iter_rows(min_row=2) if row[0].value}
    check(isinstance(metrics.get("Files"), int) and metrics["Files"] > 0, f"Files {metrics.get('Files')}")
    check(isinstance(metrics.get("Total billed (ΣCLP03)"), float), "billed total is a number")
    redaction = "PHI masked (deterministic tokens)" if masked else "Not redacted — contains PHI"
    check(metrics.get("Redaction") == redaction, f"Redaction {metrics.get('Redaction')}")
    check(str(metrics.get("Generated", "")).endswith("Z"), f"Generated {metrics.get('Generated')}")
    claims = wb["Claims"]
    pcns = [r[4].value for r in claims.iter_rows(min_row=2)]
    if masked:
        check(all(p.startswith("PCN-") for p in pcns if p), "masked PCNs are tokens")
    queue = wb["Recovery_Queue"]
    ranks = [r[0].value for r in queue.iter_rows(min_row=2)]
    check(ranks == list(range(1, len(ranks) + 1)), "queue ranks 1, 2, …")

    for f in failures:
        print(f"{path}: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1], "--masked" in sys.argv[2:]))
