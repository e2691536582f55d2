#!/usr/bin/env python3
"""Writes the README's table of faults from the fault suite's results.

Each test of the suite records its row (the fault, what the launcher did, what
was lost) in its XML result; the rows follow the order of the suite's source,
which the driver's own list of its tests gives: run_fault.sh keeps it in
order.txt beside the results when ctest lists the tests. The table replaces
whatever stands between the two markers in the README.

Usage: fault_table.py RESULTS_FOLDER README
Exits 1, after writing, when the README's table was out of date, so that a
table that no longer matches the suite does not pass unnoticed; 2 when a
result is missing or failed.
"""
import os
import sys
import xml.etree.ElementTree as ET

BEGIN = "<!-- fault table: made by tests/faults/fault_table.py from the fault suite's results -->"
END = "<!-- end of fault table -->"


def row_of(path, name):
    # The drivers write their texts in GBK, the launcher's code page, under a
    # declaration of UTF-8; expat reads no GBK, so the text is decoded first.
    with open(path, "rb") as f:
        case = ET.fromstring(f.read().decode("gbk")).find(".//testcase")
    if case is None or case.get("result") not in (None, "completed") or case.find("failure") is not None \
            or case.get("status") != "run":
        raise ValueError(f"{path}: {name} did not pass")
    found = {p.get("name"): p.get("value") for p in case.iter("property")}
    found.update({k: v for k, v in case.attrib.items() if k in ("fault", "did", "lost")})
    missing = [k for k in ("fault", "did", "lost") if not found.get(k)]
    if missing:
        raise ValueError(f"{path}: {name} recorded no {', '.join(missing)}")
    return found["fault"], found["did"], found["lost"]


def table(results):
    with open(os.path.join(results, "order.txt"), encoding="utf-8") as f:
        names = [line.strip() for line in f if line.strip()]
    lines = ["| Fault or bad input | What the launcher did | What was lost |", "|---|---|---|"]
    for name in names:
        path = os.path.join(results, name + ".xml")
        if not os.path.exists(path):
            raise ValueError(f"{path}: no result for {name}")
        cells = (c.replace("|", "\\|") for c in row_of(path, name))
        lines.append("| " + " | ".join(cells) + " |")
    return "\n".join(lines) + "\n"


def main(results, readme):
    try:
        rows = table(results)
    except (OSError, ValueError, UnicodeDecodeError, ET.ParseError) as e:
        print(f"fault_table: {e}", file=sys.stderr)
        return 2
    with open(readme, encoding="utf-8") as f:
        text = f.read()
    if BEGIN not in text or END not in text:
        print(f"fault_table: {readme} has no fault table markers", file=sys.stderr)
        return 2
    head, rest = text.split(BEGIN, 1)
    _, tail = rest.split(END, 1)
    updated = head + BEGIN + "\n" + rows + END + tail
    if updated == text:
        return 0
    tmp = readme + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(updated)
    os.replace(tmp, readme)
    print(f"fault_table: {readme}'s fault table was out of date and is now rewritten from this run; commit it",
          file=sys.stderr)
    return 1


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    sys.exit(main(sys.argv[1], sys.argv[2]))
