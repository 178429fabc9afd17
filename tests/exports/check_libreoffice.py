#!/usr/bin/env python3
"""Checks what LibreOffice made of the exports: the workbook converted to
one CSV per sheet holds every sheet with the workbook's rows, and the
remittance CSV converted to a spreadsheet reads its amounts as numbers.

usage: check_libreoffice.py SHEETS_DIR WORKBOOK.xlsx LINES.xlsx
"""
import csv
import pathlib
import sys

import openpyxl

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def main(sheets_dir, workbook_path, lines_xlsx):
    wb = openpyxl.load_workbook(workbook_path)
    stem = pathlib.Path(workbook_path).stem
    for name in wb.sheetnames:
        path = pathlib.Path(sheets_dir) / f"{stem}-{name}.csv"
        check(path.exists(), f"LibreOffice wrote {path.name}")
        if not path.exists():
            continue
        with open(path, encoding="utf-8", newline="") as f:
            rows = list(csv.reader(f))
        check(len(rows) == wb[name].max_row, f"{name}: {len(rows)} rows in LibreOffice, {wb[name].max_row} in openpyxl")
        first = [c.value if c.value is not None else "" for c in wb[name][1]]
        check(rows[0][: len(first)] == first, f"{name}: header as LibreOffice reads it")

    sheet = openpyxl.load_workbook(lines_xlsx).active
    header = [c.value for c in sheet[1]]
    check(header[:2] == ["file", "payer"], f"converted CSV header {header[:2]}")
    for column in ("cas_amount", "line_paid_svc03", "bpr02_payment"):
        index = header.index(column) + 1
        values = [r[0].value for r in sheet.iter_rows(min_row=2, min_col=index, max_col=index) if r[0].value is not None]
        check(values and all(isinstance(v, (int, float)) for v in values), f"{column} read as numbers by LibreOffice")

    for f in failures:
        print(f, file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:4]))
