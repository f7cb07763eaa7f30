"""Reads a spreadsheet the way its users' programs do and prints what it holds as JSON.

Usage: read_spreadsheet.py MODE FILE
  openpyxl   FILE is an XLSX read with openpyxl.
  office     LibreOffice (headless) opens FILE (XLSX, ODS, Excel XML, XLS) and saves it as XLSX,
             which openpyxl then reads: the cells as the spreadsheet program took them.
  xlrd       FILE is an Excel 97-2003 workbook read with xlrd.
  pdf        LibreOffice prints FILE to PDF; "text" is what pdftotext reads from it.

Cells: {"A1": {"type": "n"|"s"|"d"|"b", "value": ..., "format": number format}} per sheet
("sheets": [{"name", "cells", "merged": ["A1:C1", ...], "rowHeights": {row: points},
"columnWidths": {column: points}, "pictures": [{"row", "column", "y", "height"}]}]). Dates are
ISO texts. Row and column numbers start at 0."""
import datetime
import glob
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_sheet_objects  # noqa: E402
from read_export import col_name  # noqa: E402


def office_convert(path, target):
    out = tempfile.mkdtemp(prefix="gr-office-")
    profile = tempfile.mkdtemp(prefix="gr-office-profile-")
    # The program's users work in pt-BR: numbers and dates show as the report shows them.
    env = dict(os.environ, LC_ALL="pt_BR.UTF-8", LANG="pt_BR.UTF-8", LANGUAGE="pt_BR")
    try:
        subprocess.run(["soffice", "-env:UserInstallation=file://" + profile, "--headless", "--norestore",
                        "--convert-to", target, "--outdir", out, path],
                       check=True, timeout=120, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, env=env)
        files = glob.glob(os.path.join(out, "*"))
        assert len(files) == 1, "LibreOffice wrote %d files" % len(files)
        return files[0], out
    finally:
        shutil.rmtree(profile, ignore_errors=True)


def plain(value):
    if isinstance(value, (datetime.datetime, datetime.date, datetime.time)):
        return value.isoformat()
    return value


def read_openpyxl(path):
    import openpyxl
    book = openpyxl.load_workbook(path)
    sheets = []
    for ws in book.worksheets:
        cells = {}
        for row in ws.iter_rows():
            for c in row:
                if c.value is None:
                    continue
                cells[c.coordinate] = {"type": c.data_type, "value": plain(c.value), "format": c.number_format}
        heights = {r - 1: d.height for r, d in ws.row_dimensions.items() if d.height is not None}
        widths = {}
        for key, d in ws.column_dimensions.items():
            if d.width:
                for i in range(d.min or 0, (d.max or 0) + 1):
                    if i >= 1:
                        widths[i - 1] = int(d.width * 7 + 0.5) * 0.75 + 3.75
        # openpyxl keeps no pictures without PIL: the first sheet's are read from its drawing.
        pictures = []
        if not sheets:
            pictures = [{"y": p["y"], "height": p["height"], "cell": p["cell"]}
                        for p in read_sheet_objects.read_xlsx(path)["pictures"]]
        sheets.append({"name": ws.title, "cells": cells, "merged": sorted(str(r) for r in ws.merged_cells.ranges),
                       "rowHeights": heights, "columnWidths": widths, "pictures": pictures})
    return {"sheets": sheets}


def read_xlrd(path):
    import xlrd
    book = xlrd.open_workbook(path, formatting_info=True)
    sheets = []
    kinds = {xlrd.XL_CELL_TEXT: "s", xlrd.XL_CELL_NUMBER: "n", xlrd.XL_CELL_DATE: "d", xlrd.XL_CELL_BOOLEAN: "b"}
    for sh in book.sheets():
        cells = {}
        for r in range(sh.nrows):
            for c in range(sh.row_len(r)):
                cell = sh.cell(r, c)
                if cell.ctype in (xlrd.XL_CELL_EMPTY, xlrd.XL_CELL_BLANK):
                    continue
                xf = book.xf_list[cell.xf_index]
                fmt = book.format_map[xf.format_key].format_str
                value = cell.value
                if cell.ctype == xlrd.XL_CELL_DATE:
                    value = xlrd.xldate.xldate_as_datetime(value, book.datemode).isoformat()
                font = book.font_list[xf.font_index]
                cells[col_name(c) + str(r + 1)] = {"type": kinds.get(cell.ctype, "?"), "value": value, "format": fmt,
                                                   "font": font.name, "bold": bool(font.bold)}
        merged = ["%s%d:%s%d" % (col_name(c0), r0 + 1, col_name(c1 - 1), r1)
                  for r0, r1, c0, c1 in sh.merged_cells]
        heights = {r: info.height / 20.0 for r, info in sh.rowinfo_map.items()}
        widths = {c: info.width for c, info in sh.colinfo_map.items()}
        sheets.append({"name": sh.name, "cells": cells, "merged": sorted(merged), "rowHeights": heights,
                       "columnWidths": widths, "rowBreaks": [b[0] for b in sh.horizontal_page_breaks]})
    return {"sheets": sheets}


def main():
    mode, path = sys.argv[1], sys.argv[2]
    if mode == "openpyxl":
        result = read_openpyxl(path)
    elif mode == "xlrd":
        result = read_xlrd(path)
    elif mode == "office":
        converted, folder = office_convert(path, "xlsx")
        try:
            result = read_openpyxl(converted)
            # The document's title as LibreOffice took it.
            import openpyxl
            result["title"] = openpyxl.load_workbook(converted).properties.title or ""
        finally:
            shutil.rmtree(folder, ignore_errors=True)
    elif mode == "pdf":
        converted, folder = office_convert(path, "pdf")
        try:
            text = subprocess.run(["pdftotext", converted, "-"], check=True, timeout=60,
                                  stdout=subprocess.PIPE).stdout.decode("utf-8")
        finally:
            shutil.rmtree(folder, ignore_errors=True)
        result = {"text": text}
    else:
        raise SystemExit("unknown mode " + mode)
    json.dump(result, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main()
