#!/usr/bin/env python3
"""Reads the deposit exports that quorvial-core wrote and checks them against
the 835 files themselves, without any of the program's own code: the IIF is
tab-separated rows under their three headers, one DEPOSIT transaction per
payment in file order, and a payment whose BPR02 equals its claim payments
less its provider-level adjustments has a transaction that sums to zero,
while one that does not tie out has one that does not. The deposit CSV must
read back with Python's csv module to the same payments.

usage: check_exports.py IIF CSV FILE.835...
"""
import csv
import io
import sys
from decimal import Decimal

HEADERS = [
    ["!TRNS", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"],
    ["!SPL", "TRNSTYPE", "DATE", "ACCNT", "NAME", "AMOUNT", "DOCNUM", "MEMO"],
    ["!ENDTRNS"],
]


def fail(message):
    print("export check failed: " + message)
    sys.exit(1)


def cents(text):
    return int((Decimal(text) * 100).to_integral_value())


def payments_of(path):
    """(net cents, claim cents, plb cents, claim count, trace) per transaction."""
    data = open(path, "rb").read().decode("latin-1")
    start = data.index("ISA")
    element = data[start + 3]
    segment_end = data[start + 105]
    out = []
    current = None
    for raw in data[start:].split(segment_end):
        seg = raw.strip().split(element)
        tag = seg[0]
        if tag == "ST":
            current = {"net": 0, "claims": 0, "plb": 0, "count": 0, "trace": "", "st": seg[2]}
        elif current is None:
            continue
        elif tag == "BPR":
            amount = cents(seg[2])
            current["net"] = -amount if seg[3] == "D" else amount
        elif tag == "TRN" and seg[1] == "1":
            current["trace"] = seg[2]
        elif tag == "CLP":
            current["claims"] += cents(seg[4])
            current["count"] += 1
        elif tag == "PLB":
            for i in range(4, len(seg), 2):
                if seg[i]:
                    current["plb"] += cents(seg[i])
        elif tag == "SE":
            out.append(current)
            current = None
    return out


def main():
    if len(sys.argv) < 4:
        fail(__doc__)
    iif_path, csv_path, remits = sys.argv[1], sys.argv[2], sys.argv[3:]
    payments = [p for path in remits for p in payments_of(path)]

    raw = open(iif_path, "rb").read()
    if raw.startswith(b"\xef\xbb\xbf"):
        fail("the IIF must not begin with a byte-order mark")
    text = raw.decode("utf-8")
    if not text.endswith("\r\n"):
        fail("the IIF's last line must end with CR LF")
    lines = text[:-2].split("\r\n")
    if any("\n" in line or "\r" in line for line in lines):
        fail("a bare line break inside the IIF")
    rows = [line.split("\t") for line in lines]
    if rows[:3] != HEADERS:
        fail("the three header lines: %r" % rows[:3])

    transactions = []
    current = None
    for number, row in enumerate(rows[3:], start=4):
        kind = row[0]
        if kind == "ENDTRNS":
            if row != ["ENDTRNS"] or current is None:
                fail("line %d: a stray ENDTRNS" % number)
            transactions.append(current)
            current = None
            continue
        if len(row) != 8:
            fail("line %d has %d fields, not 8: %r" % (number, len(row), row))
        if row[1] != "DEPOSIT":
            fail("line %d is not a DEPOSIT" % number)
        if kind == "TRNS":
            if current is not None:
                fail("line %d: TRNS before the last transaction ended" % number)
            current = [row]
        elif kind == "SPL":
            if current is None:
                fail("line %d: SPL outside a transaction" % number)
            current.append(row)
        else:
            fail("line %d: unknown kind %r" % (number, kind))
    if current is not None:
        fail("the last transaction has no ENDTRNS")
    if len(transactions) != len(payments):
        fail("%d transactions for %d payments" % (len(transactions), len(payments)))

    tied = untied = 0
    for t, p in zip(transactions, payments):
        amounts = [cents(row[5]) for row in t]
        if amounts[0] != p["net"]:
            fail("TRNS amount %r is not the payment's %d cents" % (t[0][5], p["net"]))
        if amounts[1] != -p["claims"]:
            fail("the income line of %s is not minus the claim payments" % p["trace"])
        if len(t) != (3 if p["plb"] else 2):
            fail("transaction %s has %d lines" % (p["trace"], len(t)))
        expected_doc = p["trace"] or p["st"]
        if any(row[6] != expected_doc for row in t):
            fail("document numbers of %s" % expected_doc)
        if p["net"] == p["claims"] - p["plb"]:
            tied += 1
            if sum(amounts) != 0:
                fail("the tied-out payment %s does not balance: %r" % (expected_doc, amounts))
        else:
            untied += 1
            if sum(amounts) == 0:
                fail("the payment %s that does not tie out balances" % expected_doc)

    with open(csv_path, "rb") as f:
        data = f.read()
    if not data.startswith(b"\xef\xbb\xbf") or not data.endswith(b"\r\n"):
        fail("the CSV must begin with a byte-order mark and end with CR LF")
    table = list(csv.reader(io.StringIO(data[3:].decode("utf-8"), newline="")))
    if table[0] != ["Date", "Description", "Payer", "Trace (TRN02)", "Method",
                    "Claim Payments (CLP04)", "PLB Offsets", "Net Deposit (BPR02)"]:
        fail("the CSV header: %r" % table[0])
    body = table[1:]
    if len(body) != len(payments):
        fail("%d CSV rows for %d payments" % (len(body), len(payments)))
    for row, p in zip(body, payments):
        if (cents(row[5]), cents(row[6]), cents(row[7])) != (p["claims"], -p["plb"], p["net"]):
            fail("CSV amounts of %s: %r" % (p["trace"], row))
        if row[3] != p["trace"]:
            fail("CSV trace %r, not %r" % (row[3], p["trace"]))

    print("exports ok: %d transactions, %d tied out and balanced, %d out of balance" %
          (len(transactions), tied, untied))


main()
