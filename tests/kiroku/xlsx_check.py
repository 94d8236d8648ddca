#!/usr/bin/env python3
"""Reads a workbook written by permo-kiroku and compares one of its sheets
with a CSV file of the same rows.

    xlsx_check.py WORKBOOK SHEETS CSV SHEET TIME_COLUMNS NUMBER_COLUMNS

SHEETS is the expected sheet names, comma-separated, in order; SHEET the one
to compare; TIME_COLUMNS and NUMBER_COLUMNS are 0-based column numbers,
comma-separated (may be empty). Every other column must hold text cells.
Exits 0 when all agrees, 1 with the differences on stderr, 77 without openpyxl.
"""
import csv
import datetime
import sys
import unicodedata

try:
    import openpyxl
except ImportError:
    print("openpyxl is missing (python3-openpyxl)", file=sys.stderr)
    sys.exit(77)

path, sheets, csv_path, sheet, times, numbers = sys.argv[1:7]
times = {int(c) for c in times.split(",") if c}
numbers = {int(c) for c in numbers.split(",") if c}
problems = []

book = openpyxl.load_workbook(path)
if book.sheetnames != sheets.split(","):
    problems.append(f"sheets {book.sheetnames}, expected {sheets.split(',')}")
ws = book[sheet]
if ws.freeze_panes != "A2":
    problems.append(f"frozen pane {ws.freeze_panes}, expected A2 (the heading row)")

with open(csv_path, encoding="utf-8-sig", newline="") as f:
    expected = list(csv.reader(f))
cells = list(ws.iter_rows(values_only=True))
if len(cells) != len(expected):
    problems.append(f"{len(cells)} rows, the CSV has {len(expected)}")


def shown(cell):
    return "" if cell is None else cell


for r, (want, got) in enumerate(zip(expected, cells), start=1):
    got = list(got) + [None] * (len(want) - len(got))
    for c, text in enumerate(want):
        cell = got[c]
        where = f"row {r} column {c + 1}"
        if text == "":
            if cell not in (None, ""):
                problems.append(f"{where}: {cell!r}, expected an empty cell")
            continue
        if r > 1 and c in times:
            if not isinstance(cell, datetime.datetime):
                problems.append(f"{where}: {cell!r} is no date cell")
            elif cell.strftime("%Y/%m/%d %H:%M:%S" if " " in text else "%Y/%m/%d") != text:
                problems.append(f"{where}: {cell} is not {text}")
        elif r > 1 and c in numbers:
            if isinstance(cell, bool) or not isinstance(cell, (int, float)):
                problems.append(f"{where}: {cell!r} is no number cell")
            elif float(cell) != float(text):
                problems.append(f"{where}: {cell} is not {text}")
        elif not isinstance(cell, str):
            problems.append(f"{where}: {cell!r} is no text cell (expected {text!r})")
        else:
            # The CSV keeps a text that reads as a formula with an apostrophe
            # before it; the workbook's text cell needs none. A line break in
            # a cell is a line feed.
            text = text.replace("\r\n", "\n").replace("\r", "\n")
            if cell != text and not (text.startswith("'") and cell == text[1:]):
                problems.append(f"{where}: {cell!r} is not {text!r}")


def width(text):
    return sum(2 if unicodedata.east_asian_width(ch) in "WF" else 1 for ch in text)


# Each column at least as wide as its longest text.
for c in range(len(expected[0])):
    letter = openpyxl.utils.get_column_letter(c + 1)
    longest = max(width(row[c]) for row in expected if c < len(row))
    got = ws.column_dimensions[letter].width
    if got is None or got < min(longest, 80):
        problems.append(f"column {letter}: width {got}, its longest text is {longest} wide")

for p in problems:
    print(p, file=sys.stderr)
sys.exit(1 if problems else 0)
