#!/usr/bin/env python3
"""The real-client checks of a folder of exports, whoever wrote it: the
command line's suite (scripts/suites/exports-check.sh) and the page's browser
test (desktop/tests/browser/exports.mjs) both hand their files here.

usage:
  check_exports.py toolbar DIR --today D [--masked] [--layouts] [--demo DIR]
      DIR holds the workbook, the remittance CSV, the calendar and the raw
      X12 of one masking mode (with --layouts also the "PM Posting Compact"
      and "Recovery Queue Summary" layout CSVs) and nothing else. Checks
      their names, then each file with its reader: openpyxl, xmllint,
      Python's csv, python3-icalendar and LibreOffice. With --demo the raw
      X12 must hold those 835 files, segment for segment when unmasked.
  check_exports.py leaks PLAIN_DIR MASKED_DIR...
      No PCN, member id or patient name of the unmasked remittance CSV in
      PLAIN_DIR appears in any file of the MASKED_DIRs (zip parts read
      one by one).

Each check prints "ok   NAME" or "FAIL NAME"; the exit status is 1 when
one failed.
"""
import csv
import glob
import os
import subprocess
import sys
import tempfile
import zipfile

HERE = os.path.dirname(os.path.abspath(__file__))
failed = []


def step(name, ok, detail=""):
    print(f"{'ok  ' if ok else 'FAIL'} {name}{' — ' + detail if detail and not ok else ''}", flush=True)
    if not ok:
        failed.append(name)


def script(name, *args):
    """One of the readers' checks beside this file, with the same interpreter."""
    done = subprocess.run([sys.executable, os.path.join(HERE, name), *args], capture_output=True, text=True)
    return done.returncode == 0, (done.stdout + done.stderr).strip()[-2000:]


def expected_names(today, masked, layouts):
    suffix = "_redacted" if masked else ""
    names = {f"quorvial_{today}{suffix}.xlsx", f"quorvial_lines_{today}{suffix}.csv",
             f"quorvial_deadlines_{today}.ics",
             f"quorvial_raw_{'redacted' if masked else 'original'}_{today}.txt"}
    if layouts:
        names |= {f"quorvial_pm_posting_compact_{today}{suffix}.csv",
                  f"quorvial_recovery_queue_summary_{today}{suffix}.csv"}
    return names


def segments(text):
    """The X12 segments of a text, whatever its line breaks."""
    return [s.strip() for s in text.split("~") if s.strip()]


def sections(text):
    """The raw export's files: each "### NAME" line and the segments under it."""
    found, name, body = {}, None, []
    for line in text.splitlines():
        if line.startswith("### "):
            if name is not None:
                found[name] = segments("\n".join(body))
            name, body = line[4:], []
        else:
            body.append(line)
    if name is not None:
        found[name] = segments("\n".join(body))
    return found


def check_raw(path, masked, demo):
    name = os.path.basename(path)
    files = sections(open(path, encoding="utf-8").read())
    step(f"{name}: one section of X12 per file", files and all(
        s[:1] and s[0].startswith("ISA") and s[-1].startswith("IEA") for s in files.values()), repr(list(files)))
    if demo:
        remits = {os.path.basename(p): segments(open(p, encoding="utf-8").read())
                  for p in sorted(glob.glob(os.path.join(demo, "*.835")))}
        step(f"{name}: the 835 files by name", sorted(files) == sorted(remits), f"{sorted(files)}")
        for remit, source in remits.items():
            got = files.get(remit, [])
            if masked:
                same = [s.split("*")[0] for s in got] == [s.split("*")[0] for s in source]
                step(f"{name}: {remit} keeps every segment", same)
            else:
                step(f"{name}: {remit} as it was read", got == source)


def soffice(profile, *args):
    """LibreOffice with a profile of its own, so it runs beside other instances."""
    try:
        subprocess.run(["soffice", f"-env:UserInstallation=file://{profile}/profile", "--headless", *args],
                       capture_output=True, timeout=120, check=False)
    except (OSError, subprocess.TimeoutExpired):
        pass


def toolbar(folder, today, masked, layouts, demo):
    suffix = "_redacted" if masked else ""
    names = set(os.listdir(folder))
    want = expected_names(today, masked, layouts)
    step("file names", names == want, f"{sorted(names)} ≠ {sorted(want)}")
    path = lambda name: os.path.join(folder, name)  # noqa: E731
    book = path(f"quorvial_{today}{suffix}.xlsx")
    lines = path(f"quorvial_lines_{today}{suffix}.csv")
    ics = path(f"quorvial_deadlines_{today}.ics")
    raw = path(f"quorvial_raw_{'redacted' if masked else 'original'}_{today}.txt")
    layout = path(f"quorvial_pm_posting_compact_{today}{suffix}.csv")
    queue = path(f"quorvial_recovery_queue_summary_{today}{suffix}.csv")
    if not all(os.path.exists(p) for p in (book, lines, ics, raw)):
        return

    step("workbook (openpyxl)", *script("check_workbook.py", book, *(["--masked"] if masked else [])))
    with tempfile.TemporaryDirectory() as work:
        with zipfile.ZipFile(book) as z:
            z.extractall(os.path.join(work, "parts"))
        parts = [os.path.join(dirpath, f) for dirpath, _, files in os.walk(os.path.join(work, "parts")) for f in files]
        bad = [p for p in parts if subprocess.run(["xmllint", "--noout", p], capture_output=True).returncode != 0]
        step("workbook parts are well-formed XML", parts and not bad, repr(bad))

        step("CSV files (csv)", *script("check_csv.py", lines, book, *([layout] if layouts else [])))
        if layouts:
            rows = list(csv.reader(open(queue, encoding="utf-8-sig", newline="")))
            step("queue layout (csv)", rows[0][0] == "Rank" and len(rows[0]) == 15 and
                 [r[0] for r in rows[1:]] == [str(n) for n in range(1, len(rows))], repr(rows[0]))
        step("calendar (icalendar)", *script("check_calendar.py", ics, book))
        check_raw(raw, masked, demo)

        lo = os.path.join(work, "lo")
        os.makedirs(lo)
        soffice(lo, "--convert-to", "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1",
                "--outdir", lo, book)
        soffice(lo, "--infilter=CSV:44,34,76", "--convert-to", "xlsx", "--outdir", lo, lines)
        converted = os.path.join(lo, os.path.splitext(os.path.basename(lines))[0] + ".xlsx")
        step("LibreOffice reads the workbook and the CSV", *script("check_libreoffice.py", lo, book, converted))


def texts(path):
    """The texts of an export: a zip's parts one by one, a PDF as the bytes it is."""
    if zipfile.is_zipfile(path):
        with zipfile.ZipFile(path) as z:
            return [z.read(n).decode("utf-8") for n in z.namelist()]
    data = open(path, "rb").read()
    return [data.decode("latin-1") if path.endswith(".pdf") else data.decode("utf-8-sig")]


def leaks(plain, masked_dirs):
    lines = glob.glob(os.path.join(plain, "quorvial_lines_*.csv"))
    step("the unmasked remittance CSV is there", len(lines) == 1, repr(lines))
    if len(lines) != 1:
        return
    rows = list(csv.DictReader(open(lines[0], encoding="utf-8-sig", newline="")))
    secrets = {r[c] for r in rows for c in ("pcn_clp01", "member_id", "patient_name")}
    secrets = {s for s in secrets if len(s) >= 4}
    step("the sample data has identifiers", bool(secrets))
    for folder in masked_dirs:
        for name in sorted(os.listdir(folder)):
            found = sorted({s for text in texts(os.path.join(folder, name)) for s in secrets if s in text})
            step(f"{name} carries no identifier of the unmasked files", not found, repr(found[:3]))


def main(argv):
    if len(argv) >= 2 and argv[0] == "toolbar":
        args = argv[1:]
        option = lambda flag: args[args.index(flag) + 1] if flag in args else None  # noqa: E731
        today = option("--today")
        if today is None:
            sys.exit("toolbar needs --today")
        toolbar(args[0], today, "--masked" in args, "--layouts" in args, option("--demo"))
    elif len(argv) >= 3 and argv[0] == "leaks":
        leaks(argv[1], argv[2:])
    else:
        sys.exit(__doc__)
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
