#!/usr/bin/env python3
"""Parses the deadline calendar with python3-icalendar and checks it against
the workbook's recovery queue: one all-day event per item with a deadline and
days left of at least 0, each ending the next day with a reminder a week
before; lines end in CRLF and none is longer than 75 octets.

usage: check_calendar.py DEADLINES.ics WORKBOOK.xlsx
"""
import datetime
import sys

import icalendar
import openpyxl

failures = []


def check(condition, message):
    if not condition:
        failures.append(message)


def main(ics_path, workbook_path):
    data = open(ics_path, "rb").read()
    check(not data.startswith(b"\xef\xbb\xbf"), "no byte-order mark")
    check(data.endswith(b"\r\n") and data.count(b"\n") == data.count(b"\r\n"), "every line ends in CRLF")
    check(b"\r" not in data.replace(b"\r\n", b""), "no carriage return inside a line")
    check(all(len(line) <= 75 for line in data.split(b"\r\n")), "lines folded at 75 octets")

    calendar = icalendar.Calendar.from_ical(data)
    check(str(calendar.get("VERSION")) == "2.0", "VERSION")
    events = list(calendar.walk("VEVENT"))

    queue = openpyxl.load_workbook(workbook_path)["Recovery_Queue"]
    header = [c.value for c in queue[1]]
    deadline, days = header.index("Deadline"), header.index("Days Left")
    due = [r for r in queue.iter_rows(min_row=2, values_only=True) if r[deadline] and (r[days] is None or r[days] >= 0)]
    check(len(events) == len(due), f"{len(events)} events for {len(due)} open deadlines")
    check(len(events) > 0, "the sample data has deadlines")

    uids = set()
    for event, item in zip(events, due):
        start, end = event.decoded("DTSTART"), event.decoded("DTEND")
        check(type(start) is datetime.date, f"DTSTART {start!r} is a date")
        check(end - start == datetime.timedelta(days=1), f"DTEND {end} the day after {start}")
        check(start.isoformat() == item[deadline], f"event on {start}, deadline {item[deadline]}")
        check(str(event.get("SUMMARY")).startswith("Deadline: "), "SUMMARY")
        check("\nRule: " in str(event.get("DESCRIPTION")), "DESCRIPTION holds the rule on its own line")
        uids.add(str(event.get("UID")))
        alarms = list(event.walk("VALARM"))
        check(len(alarms) == 1, "one alarm")
        for alarm in alarms:
            check(alarm.decoded("TRIGGER") == datetime.timedelta(days=-7), f"TRIGGER {alarm.decoded('TRIGGER')}")
            check(str(alarm.get("ACTION")) == "DISPLAY", "ACTION")
    check(len(uids) == len(events), "UIDs are unique")

    for f in failures:
        print(f"{ics_path}: {f}", file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main(*sys.argv[1:3]))
