#!/usr/bin/python3
"""Checks the PDF and word-processor exports with tools that share no code
with the writers: qpdf, poppler (pdfinfo, pdffonts, pdftotext), python-docx,
xmllint and LibreOffice.

usage: check_documents.py OUT_DIR ANALYSIS_JSON [SAMPLE_DIR]

OUT_DIR holds plain/ and masked/ with the files `quorvial-core export` wrote;
ANALYSIS_JSON is `quorvial-core analyze` of the same files, from which the
amounts the documents must show are worked out here independently. When
OUT_DIR also holds unremitted.json (a queue item no remittance answered) and
unremitted/plain/ and unremitted/masked/ with its letters, they are checked
against the 837 in SAMPLE_DIR; a corpus/ folder with a monthly report and
the analysis.json of its files has that report's names checked.
"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import zipfile

failures = []


def check(ok, message):
    if not ok:
        failures.append(message)
        print("FAIL:", message)


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


def money(cents, grouped=True):
    sign = "-" if cents < 0 else ""
    whole, frac = divmod(abs(cents), 100)
    digits = f"{whole:,}" if grouped else str(whole)
    return f"${sign}{digits}.{frac:02d}"


def pdf_text(path):
    out = run(["pdftotext", "-layout", path, "-"])
    check(out.returncode == 0, f"pdftotext reads {path}")
    return out.stdout


def raw_text(path):
    """The PDF's text in drawing order, white space flattened: a table cell
    wrapped over several lines reads as one run of words."""
    out = run(["pdftotext", "-raw", path, "-"])
    check(out.returncode == 0, f"pdftotext -raw reads {path}")
    return re.sub(r"\s+", " ", out.stdout)


# The queue's item types as the report names them.
ITEM_LABELS = {
    "denial": "Denial", "partial_denial": "Partial denial", "underpayment": "Suspected underpayment",
    "downcode": "Suspected downcode", "co45_zero": "CO-45 zero-pay", "ghost_ar": "No 835 seen (follow-up)",
    "front_end_reject": "Rejected before adjudication (277CA/999)", "plb": "PLB takeback",
    "cob_followup": "Secondary / COB",
}


def check_report_names(path, analysis):
    """Every payer's name and every listed item's type stand whole in the
    report, however narrow their column."""
    name = os.path.basename(path)
    flat = raw_text(path)
    payers = [p["payer"] for p in analysis["payers"]]
    check(len(payers) > 0, f"{name}: the analysis has payers")
    for payer in payers:
        check(payer in flat, f"{name} shows the payer {payer!r} whole")
    top = [i for i in analysis["items"] if i["recoverable"] > 0][:12]
    for item in top:
        check(ITEM_LABELS[item["type"]] in flat, f"{name} shows the item type {ITEM_LABELS[item['type']]!r} whole")
    for row in analysis["payers"]:
        for key in ("billed", "paid", "recoverable"):
            check(money(row[key]) in flat, f"{name} shows {row['payer']}'s {key} {money(row[key])} whole")


def submitted_claim(folder, pcn):
    """The billing NPI and TIN and the member id an 837 in the folder gives
    the claim with this PCN, read from its segments."""
    for f in sorted(os.listdir(folder)):
        text = open(os.path.join(folder, f), "rb").read().decode("latin-1")
        if not text.startswith("ISA") or "ST" + text[3] + "837" not in text:
            continue
        element, terminator = text[3], text[105]
        found = {"npi": "", "tin": "", "member": ""}
        for segment in text.split(terminator):
            e = segment.strip().split(element)
            if e[0] == "NM1" and e[1] == "85":
                found["npi"] = e[9] if len(e) > 9 else ""
            elif e[0] == "REF" and e[1] == "EI":
                found["tin"] = e[2]
            elif e[0] == "NM1" and e[1] == "IL":
                found["member"] = e[9] if len(e) > 9 else ""
            elif e[0] == "CLM" and e[1] == pcn:
                return found
    return None


def check_unremitted_letters(out_dir, sample_dir, item):
    """The letter of a claim no remittance answered stands on the 837: its
    NPI, TIN and member id, and no internal code, hint or ERA enclosure."""
    claim = submitted_claim(sample_dir, item["pcn"])
    check(claim is not None and claim["npi"] and claim["tin"], f"the 837 holds claim {item['pcn']}: {claim}")
    if not claim:
        return
    number = re.sub(r"[^A-Za-z0-9_-]", "", item["pcn"]) or "claim"
    absent = ["NO-835", "Load the clearinghouse", "Remittance Advice (ERA)", "835 ERA", "[Billing NPI]", "[TIN]"]
    plain = os.path.join(out_dir, "unremitted", "plain")
    wanted = [f"NPI: {claim['npi']}", f"TIN: {claim['tin']}"]
    if claim["member"]:
        wanted.append(f"Member ID: {claim['member']}")
        absent.append("[Member ID]")
    pdf = os.path.join(plain, f"quorvial_appeal_{number}.pdf")
    docx_path = os.path.join(plain, f"quorvial_appeal_{number}.docx")
    for path in (pdf, docx_path):
        check(os.path.exists(path), f"{os.path.basename(path)} of the unremitted item exists")
    texts = []
    if os.path.exists(pdf):
        texts.append(("pdf", check_pdf(pdf, wanted + ["Dear Appeals Reviewer,"])))
    if os.path.exists(docx_path):
        texts.append(("docx", "\n".join(check_docx(docx_path, wanted))))
    for kind, text in texts:
        for a in absent:
            check(a not in text, f"the unremitted item's {kind} letter does not say {a!r}")
        check(re.search(r"\bERA\b", text) is None, f"the unremitted item's {kind} letter encloses no ERA")
        check("Enclosures: " in text and "Submitted Claim" in text,
              f"the unremitted item's {kind} letter encloses the submitted claim")
    folder = os.path.join(out_dir, "unremitted", "masked")
    masked = [f for f in os.listdir(folder) if f.endswith(".docx")] if os.path.isdir(folder) else []
    if len(masked) == 1:
        paras = [p.text for p in __import__("docx").Document(os.path.join(folder, masked[0])).paragraphs]
        check(claim["npi"] not in paras[2] and claim["tin"] not in paras[2] and "NPI: PAYEE-" in paras[2],
              f"the masked unremitted letter tokens the NPI and TIN: {paras[2]}")
    else:
        check(False, "the masked unremitted letter exists")


def check_pdf(path, texts):
    name = os.path.basename(path)
    data = open(path, "rb").read()
    check(all(b == 10 or 32 <= b < 127 for b in data), f"{name} holds printable ASCII only")
    q = run(["qpdf", "--check", path])
    check(q.returncode == 0 and "No syntax or stream encoding errors" in q.stdout,
          f"qpdf --check passes {name}: {q.stdout.strip()} {q.stderr.strip()}")
    info = run(["pdfinfo", path]).stdout
    check(re.search(r"PDF version:\s+1\.4$", info, re.M) is not None, f"{name} is PDF 1.4")
    check(re.search(r"Page size:\s+612 x 792 pts \(letter\)", info) is not None, f"{name} is US Letter")
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    fonts = run(["pdffonts", path]).stdout
    for font in ("Helvetica ", "Helvetica-Bold", "Courier"):
        check(font in fonts, f"{name} lists {font.strip()}")
    check(all(line.split()[-5] == "no" for line in fonts.splitlines()[2:]), f"{name} embeds no font")
    text = pdf_text(path)
    flat = re.sub(r"\s+", " ", text)
    check(f"Page {pages} of {pages}" in flat, f"{name} carries its footer")
    for t in texts:
        check(t in flat, f"{name} shows {t!r}")
    return flat


def check_docx(path, texts):
    name = os.path.basename(path)
    with zipfile.ZipFile(path) as z:
        names = z.namelist()
        check(names == ["[Content_Types].xml", "_rels/.rels", "word/document.xml"], f"{name} parts {names}")
        check(z.testzip() is None, f"{name} entries are intact")
        with tempfile.TemporaryDirectory() as tmp:
            for n in names:
                part = os.path.join(tmp, n.replace("/", "_"))
                with open(part, "wb") as f:
                    f.write(z.read(n))
                x = run(["xmllint", "--noout", part])
                check(x.returncode == 0, f"{name}:{n} is well-formed XML {x.stderr.strip()}")
        raw = z.read("word/document.xml").decode("utf-8")
    import docx
    from docx.shared import Inches
    d = docx.Document(path)
    paras = [p.text for p in d.paragraphs]
    check(len(paras) == 12, f"{name} has 12 paragraphs, not {len(paras)}")
    bold = [i for i, p in enumerate(d.paragraphs) if any(r.bold for r in p.runs)]
    check(bold == [3], f"{name}: only the RE: line is bold ({bold})")
    check(paras[3].startswith("RE: "), f"{name} RE: line {paras[3]!r}")
    s = d.sections[0]
    check(s.page_width == Inches(8.5) and s.page_height == Inches(11), f"{name} is US Letter")
    check(all(m == Inches(1) for m in (s.top_margin, s.bottom_margin, s.left_margin, s.right_margin)),
          f"{name} has one-inch margins")
    joined = "\n".join(paras)
    for t in texts:
        check(t in joined, f"{name} says {t!r}")
    if "&" in joined:
        check("&amp;" in raw, f"{name} escapes & in its XML")
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    check(soffice is not None, "LibreOffice is installed")
    if soffice:
        with tempfile.TemporaryDirectory() as tmp:
            c = run([soffice, "--headless", f"-env:UserInstallation=file://{tmp}/profile", "--convert-to", "pdf",
                     "--outdir", tmp, path], timeout=120)
            out = os.path.join(tmp, os.path.splitext(os.path.basename(path))[0] + ".pdf")
            check(c.returncode == 0 and os.path.exists(out), f"LibreOffice converts {name}: {c.stderr.strip()}")
            if os.path.exists(out):
                flat = re.sub(r"\s+", " ", pdf_text(out))
                check("Dear Appeals Reviewer," in flat, f"LibreOffice's PDF of {name} shows the letter")
    return paras


def main():
    out_dir, analysis_path = sys.argv[1], sys.argv[2]
    analysis = json.load(open(analysis_path))
    s = analysis["summary"]
    plain = os.path.join(out_dir, "plain")
    masked = os.path.join(out_dir, "masked")
    today = os.environ.get("QUORVIAL_TODAY", "2026-12-16")

    # Monthly report: the summary's money as the report writes it.
    report = os.path.join(plain, f"quorvial_monthly_report_{today}.pdf")
    check(os.path.exists(report), "the monthly report has its file name")
    if os.path.exists(report):
        expected = ["Quorvial - Monthly Revenue Recovery Report", "Executive Summary", "Payer Breakdown",
                    money(s["billed"]), money(s["paid"]), money(s["deposits"]), money(s["recoverable"])]
        for payer in analysis["payers"]:
            expected += [money(payer["billed"]), money(payer["paid"])]
        if any(i["recoverable"] > 0 for i in analysis["items"]):
            expected.append("Top Priority Recovery Queue Items")
        check_pdf(report, expected)
        check_report_names(report, analysis)
    corpus = os.path.join(out_dir, "corpus")
    corpus_report = os.path.join(corpus, f"quorvial_monthly_report_{today}.pdf")
    if os.path.isdir(corpus):
        check(os.path.exists(corpus_report), "the corpus's monthly report exists")
    if os.path.exists(corpus_report):
        check_pdf(corpus_report, ["Payer Breakdown"])
        check_report_names(corpus_report, json.load(open(os.path.join(corpus, "analysis.json"))))
    masked_report = os.path.join(masked, f"quorvial_monthly_report_{today}_redacted.pdf")
    check(os.path.exists(masked_report), "the masked report is marked redacted")
    if os.path.exists(masked_report):
        flat = check_pdf(masked_report, [])
        check(re.search(r"Client / Workspace: ORG-\d+ \|", flat) is not None, "the masked report tokens the workspace")
        check("PCN-" in flat or "ICN-" in flat, "the masked report shows tokens")

    # Claim extract of the item's claim: its lines' amounts.
    item = json.load(open(os.path.join(out_dir, "item.json")))
    lines = [l for l in analysis["lines"] if l["claimId"] == item["claimId"]]
    extracts = [f for f in os.listdir(plain) if f.startswith("quorvial_eob_")]
    check(len(extracts) == 1, f"one claim extract {extracts}")
    for f in extracts:
        check(f == "quorvial_eob_" + re.sub(r"[^A-Za-z0-9_-]", "", item["pcn"]) + ".pdf", f"extract name {f}")
        expected = ["Explanation of Benefits / Single-Claim Remittance Extract", "Service-Line Breakdown",
                    "Claim Financial Totals"]
        for l in lines:
            expected += [money(l["charge"]), money(l["paid"])]
        check_pdf(os.path.join(plain, f), expected)
    masked_extracts = [f for f in os.listdir(masked) if f.startswith("quorvial_eob_")]
    check(len(masked_extracts) == 1 and masked_extracts[0].endswith("_redacted.pdf")
          and masked_extracts[0].startswith("quorvial_eob_PCN-"), f"masked extract name {masked_extracts}")

    # Appeal letters of the item, both forms, with and without masking.
    number = re.sub(r"[^A-Za-z0-9_-]", "", item["pcn"]) or "claim"
    letter_pdf = os.path.join(plain, f"quorvial_appeal_{number}.pdf")
    letter_docx = os.path.join(plain, f"quorvial_appeal_{number}.docx")
    due = money(item["recoverable"], grouped=False)
    for p in (letter_pdf, letter_docx):
        check(os.path.exists(p), f"{os.path.basename(p)} exists")
    if os.path.exists(letter_pdf):
        check_pdf(letter_pdf, ["Provider Appeal / Reconsideration Letter", "Dear Appeals Reviewer,",
                               f"Est. Balance Due: {due}", "Sincerely,"])
    if os.path.exists(letter_docx):
        check_docx(letter_docx, ["Dear Appeals Reviewer,", f"Est. Balance Due: {due}"])
    masked_letters = sorted(f for f in os.listdir(masked) if f.startswith("quorvial_appeal_"))
    check(len(masked_letters) == 2 and all("_redacted" not in f for f in masked_letters),
          f"masked letters keep their names {masked_letters}")
    for f in masked_letters:
        if f.endswith(".docx"):
            paras = [p.text for p in __import__("docx").Document(os.path.join(masked, f)).paragraphs]
            check(paras[2].startswith("From: ORG-"), f"masked letter's From line {paras[2]}")
            check("Name-" in paras[4] or "[Patient Name]" in paras[4], f"masked letter hides the patient {paras[4]}")

    unremitted = os.path.join(out_dir, "unremitted.json")
    if os.path.exists(unremitted):
        check(len(sys.argv) > 3, "the sample files are given for the unremitted item's letters")
        if len(sys.argv) > 3:
            check_unremitted_letters(out_dir, sys.argv[3], json.load(open(unremitted)))

    if failures:
        print(f"{len(failures)} document check(s) failed")
        sys.exit(1)
    print("document checks passed")


if __name__ == "__main__":
    main()
