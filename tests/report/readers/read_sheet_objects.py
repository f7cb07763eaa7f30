"""Reads the cells, cell fills and pictures of an exported spreadsheet or web page with the
standard library and prints them as JSON.

Usage: read_sheet_objects.py FORMAT FILE, FORMAT one of xlsx, ods, xml, html.
Every picture is checked as a PNG (signature, chunk checksums, pixel data of its size)."""
import base64
import json
import os
import re
import struct
import sys
import zipfile
import zlib
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import read_export  # noqa: E402  (the namespaces and column names of the text reader)

col_name = read_export.col_name
NS = dict(read_export.NS,
          xdr="http://schemas.openxmlformats.org/drawingml/2006/spreadsheetDrawing",
          pr="http://schemas.openxmlformats.org/package/2006/relationships",
          manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0")


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


def png_size(data):
    """Width and height of a valid PNG; raises on anything else."""
    assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
    pos, idat, header, ended = 8, b"", None, False
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = struct.unpack(">I", data[pos + 8 + length:pos + 12 + length])[0]
        assert zlib.crc32(kind + body) & 0xFFFFFFFF == crc, "bad chunk checksum"
        if kind == b"IHDR":
            header = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        elif kind == b"IEND":
            ended = True
            break
        pos += 12 + length
    assert header and ended, "PNG without header or end"
    width, height, depth, colour = header[:4]
    channels = {0: 1, 2: 3, 3: 1, 4: 2, 6: 4}[colour]
    row = (width * channels * depth + 7) // 8
    assert len(zlib.decompress(idat)) == height * (row + 1), "pixel data of the wrong size"
    return width, height


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall(q("x:si")):
            shared.append("".join(t.text or "" for t in si.iter(q("x:t"))))
    styles = ET.fromstring(z.read("xl/styles.xml"))
    fills = styles.find(q("x:fills")).findall(q("x:fill"))
    xfs = styles.find(q("x:cellXfs")).findall(q("x:xf"))
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    cells, backgrounds = {}, {}
    for c in sheet.iter(q("x:c")):
        v = c.find(q("x:v"))
        if v is None:
            continue
        ref = c.get("r")
        cells[ref] = shared[int(v.text)] if c.get("t") == "s" else v.text
        fill = fills[int(xfs[int(c.get("s", "0"))].get("fillId", "0"))]
        fg = fill.find(".//" + q("x:fgColor"))
        if fg is not None and fg.get("rgb"):
            backgrounds[ref] = "#" + fg.get("rgb")[-6:].lower()
    # Column widths (characters of 7 pixels) and row heights in points.
    widths, heights = {}, {}
    for c in sheet.iter(q("x:col")):
        for i in range(int(c.get("min")) - 1, int(c.get("max"))):
            widths[i] = int(float(c.get("width")) * 7 + 0.5) * 0.75
    for r in sheet.iter(q("x:row")):
        if r.get("ht"):
            heights[int(r.get("r")) - 1] = float(r.get("ht"))
    fmt = sheet.find(q("x:sheetFormatPr"))
    default_height = float(fmt.get("defaultRowHeight", "15")) if fmt is not None else 15.0

    def column_width(index):
        return widths.get(index, 64 * 0.75)

    def row_height(index):
        return heights.get(index, default_height)

    column_lefts = [sum(column_width(c) for c in range(i)) for i in range(16)]
    pictures = []
    drawing = sheet.find(q("x:drawing"))
    if drawing is not None:
        rels = ET.fromstring(z.read("xl/worksheets/_rels/sheet1.xml.rels"))
        target = {r.get("Id"): r.get("Target") for r in rels}[drawing.get(q("r:id"))]
        name = os.path.normpath(os.path.join("xl/worksheets", target))
        dx = ET.fromstring(z.read(name))
        drels = ET.fromstring(z.read(os.path.join(os.path.dirname(name), "_rels", os.path.basename(name) + ".rels")))
        media = {r.get("Id"): os.path.normpath(os.path.join(os.path.dirname(name), r.get("Target"))) for r in drels}
        for anchor in dx:
            start = anchor.find(q("xdr:from"))
            blip = anchor.find(".//" + q("a:blip"))
            ext = next((e for e in anchor.iter(q("a:ext")) if e.get("cx")), None)
            width, height = png_size(z.read(media[blip.get(q("r:embed"))]))
            col = int(start.find(q("xdr:col")).text)
            row = int(start.find(q("xdr:row")).text)
            x_off = int(start.find(q("xdr:colOff")).text) / 12700.0  # EMU to points
            y_off = int(start.find(q("xdr:rowOff")).text) / 12700.0
            pictures.append({
                "cell": col_name(col) + str(row + 1), "xOffset": x_off, "yOffset": y_off,
                # from the sheet's top-left corner
                "x": sum(column_width(c) for c in range(col)) + x_off,
                "y": sum(row_height(r) for r in range(row)) + y_off,
                "width": int(ext.get("cx")) / 12700.0 if ext is not None else 0,
                "height": int(ext.get("cy")) / 12700.0 if ext is not None else 0,
                "pixels": [width, height],
            })
    return {"cells": cells, "backgrounds": backgrounds, "pictures": pictures, "columnLefts": column_lefts,
            "rowHeight": default_height}


def pt(value):
    m = re.match(r"([-0-9.]+)(pt|cm|mm|in)$", value)
    return float(m.group(1)) * {"pt": 1, "cm": 72 / 2.54, "mm": 72 / 25.4, "in": 72}[m.group(2)]


def read_ods(path):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    assert z.namelist()[0] == "mimetype"
    manifest = ET.fromstring(z.read("META-INF/manifest.xml"))
    listed = {e.get(q("manifest:full-path")) for e in manifest.iter(q("manifest:file-entry"))}
    content = ET.fromstring(z.read("content.xml"))
    fills = {}
    for s in content.iter(q("style:style")):
        cp = s.find(q("style:table-cell-properties"))
        if cp is not None and cp.get(q("fo:background-color")):
            fills[s.get(q("style:name"))] = cp.get(q("fo:background-color")).lower()
    cells, backgrounds, pictures = {}, {}, []
    table = content.find(".//" + q("table:table"))
    row = 0
    for r in table.findall(q("table:table-row")):
        col = 0
        for c in r:
            if c.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                continue
            ref = col_name(col) + str(row + 1)
            paragraphs = c.findall(q("text:p"))
            if paragraphs:
                cells[ref] = "\n".join("".join(p.itertext()) for p in paragraphs)
            if c.get(q("table:style-name")) in fills:
                backgrounds[ref] = fills[c.get(q("table:style-name"))]
            for f in c.findall(q("draw:frame")):
                href = f.find(q("draw:image")).get(q("xlink:href"))
                assert href in listed, "picture missing from the manifest"
                width, height = png_size(z.read(href))
                pictures.append({
                    "cell": ref, "xOffset": pt(f.get(q("svg:x"))), "yOffset": pt(f.get(q("svg:y"))),
                    "width": pt(f.get(q("svg:width"))), "height": pt(f.get(q("svg:height"))),
                    "pixels": [width, height], "background": f.get(q("table:table-background")) == "true",
                })
            col += int(c.get(q("table:number-columns-repeated"), "1"))
        row += 1
    return {"cells": cells, "backgrounds": backgrounds, "pictures": pictures}


def read_excel_xml(path):
    root = ET.parse(path).getroot()
    fills = {}
    for s in root.iter(q("ss:Style")):
        i = s.find(q("ss:Interior"))
        if i is not None:
            fills[s.get(q("ss:ID"))] = i.get(q("ss:Color")).lower()
    cells, backgrounds = {}, {}
    for ref, c in read_export.excel_xml_cells(root):
        cells[ref] = c.find(q("ss:Data")).text or ""
        if c.get(q("ss:StyleID")) in fills:
            backgrounds[ref] = fills[c.get(q("ss:StyleID"))]
    return {"cells": cells, "backgrounds": backgrounds, "pictures": []}


class Page(HTMLParser):
    """Every element in document order, the texts of rich texts (blocks of class "r") and
    the elements inside them."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.elements, self.rich, self.inside, self.depth = [], [], [], 0

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.elements.append({"tag": tag, "attrs": attrs})
        if self.depth:
            if tag not in ("br", "img"):
                self.depth += 1
            self.inside.append({"tag": tag, "attrs": attrs})
            if tag == "p" and self.rich[-1]["text"]:
                self.rich[-1]["text"] += "\n"
        elif tag == "div" and "r" in attrs.get("class", "").split():
            self.depth = 1
            self.rich.append({"style": attrs.get("style", ""), "text": ""})

    def handle_endtag(self, tag):
        if self.depth:
            self.depth -= 1

    def handle_data(self, data):
        if self.depth:
            self.rich[-1]["text"] += data


def read_html(path):
    page = Page()
    with open(path, encoding="utf-8") as f:
        page.feed(f.read())
    folder = os.path.dirname(path)
    pictures, order = [], []
    for e in page.elements:
        a = e["attrs"]
        if e["tag"] == "img":
            src = a["src"]
            if src.startswith("data:image/png;base64,"):
                data = base64.b64decode(src.split(",", 1)[1])
            else:
                with open(os.path.join(folder, src), "rb") as f:
                    data = f.read()
            width, height = png_size(data)
            pictures.append({"style": a.get("style", ""), "pixels": [width, height]})
            order.append("img")
        elif e["tag"] == "div" and a.get("class", "").split()[:1] in (["t"], ["r"]):
            order.append(a["class"].split()[0])
    tags = sorted({e["tag"] for e in page.elements})
    return {"pictures": pictures, "rich": page.rich, "inside": page.inside, "tags": tags, "order": order}


READERS = {"xlsx": read_xlsx, "ods": read_ods, "xml": read_excel_xml, "html": read_html}

if __name__ == "__main__":
    json.dump(READERS[sys.argv[1]](sys.argv[2]), sys.stdout, ensure_ascii=False)
