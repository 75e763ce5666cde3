"""Prints the worksheets of a workbook: their count, then one line per cell that holds
something, as cell TAB type TAB value (texts as they are, numbers as Python writes them)."""
import sys

import openpyxl

sys.stdout.reconfigure(encoding="utf-8")
book = openpyxl.load_workbook(sys.argv[1], read_only=True)
print(len(book.worksheets))
for row in book.worksheets[0].iter_rows():
    for cell in row:
        if cell.value is None:
            continue
        value = cell.value if isinstance(cell.value, str) else repr(cell.value)
        print(f"{cell.coordinate}\t{cell.data_type}\t{value}")
