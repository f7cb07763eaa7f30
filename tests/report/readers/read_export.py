"""Reads an exported report file with the standard library and prints what it holds as JSON.

Usage: read_export.py FORMAT FILE. The tests compare the texts and their places."""
import json
import re
import sys
import zipfile
import xml.etree.ElementTree as ET
from html.parser import HTMLParser

NS = {
    "x": "http://schemas.openxmlformats.org/spreadsheetml/2006/main",
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "ss": "urn:schemas-microsoft-com:office:spreadsheet",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "table": "urn:oasis:names:tc:opendocument:xmlns:table:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "dc": "http://purl.org/dc/elements/1.1/",
    "xlink": "http://www.w3.org/1999/xlink",
}


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


def col_name(index):
    name = ""
    index += 1
    while index:
        index, rem = divmod(index - 1, 26)
        name = chr(65 + rem) + name
    return name


def read_xlsx(path):
    z = zipfile.ZipFile(path)
    assert z.testzip() is None
    shared = []
    if "xl/sharedStrings.xml" in z.namelist():
        for si in ET.fromstring(z.read("xl/sharedStrings.xml")).findall(q("x:si")):
            shared.append("".join(t.text or "" for t in si.iter(q("x:t"))))
    sheet = ET.fromstring(z.read("xl/worksheets/sheet1.xml"))
    cells, bold = {}, {}
    styles = ET.fromstring(z.read("xl/styles.xml"))
    fonts = styles.find(q("x:fonts")).findall(q("x:font"))
    xfs = styles.find(q("x:cellXfs")).findall(q("x:xf"))
    for c in sheet.iter(q("x:c")):
        v = c.find(q("x:v"))
        if v is None:
            continue
        text = shared[int(v.text)] if c.get("t") == "s" else v.text
        cells[c.get("r")] = text
        font = fonts[int(xfs[int(c.get("s", "0"))].get("fontId", "0"))]
        bold[c.get("r")] = font.find(q("x:b")) is not None
    breaks = [int(b.get("id")) for b in sheet.iter(q("x:brk"))]
    media = [n for n in z.namelist() if n.startswith("xl/media/")]
    name = ET.fromstring(z.read("xl/workbook.xml")).find(q("x:sheets"))[0].get("name")
    return {"cells": cells, "bold": bold, "breaks": breaks, "media": media, "sheet": name}


def excel_xml_cells(root):
    """Every cell of an Excel XML sheet with its reference ("B3"), honouring ss:Index gaps."""
    row = 0
    for r in root.iter(q("ss:Row")):
        row = int(r.get(q("ss:Index"), row + 1))
        col = 0
        for c in r.findall(q("ss:Cell")):
            col = int(c.get(q("ss:Index"), col + 1))
            yield col_name(col - 1) + str(row), c


def read_excel_xml(path):
    root = ET.parse(path).getroot()
    styles = {}
    for s in root.iter(q("ss:Style")):
        f = s.find(q("ss:Font"))
        i = s.find(q("ss:Interior"))
        styles[s.get(q("ss:ID"))] = {
            "bold": f is not None and f.get(q("ss:Bold")) == "1",
            "background": i.get(q("ss:Color")) if i is not None else "",
        }
    cells, look = {}, {}
    for ref, c in excel_xml_cells(root):
        cells[ref] = c.find(q("ss:Data")).text or ""
        look[ref] = styles.get(c.get(q("ss:StyleID")), {})
    breaks = [int(b.text) for b in root.iter("{urn:schemas-microsoft-com:office:excel}Row")]
    return {"cells": cells, "look": look, "breaks": breaks}


def read_ods(path):
    z = zipfile.ZipFile(path)
    assert z.namelist()[0] == "mimetype" and z.getinfo("mimetype").compress_type == zipfile.ZIP_STORED
    content = ET.fromstring(z.read("content.xml"))
    styles = {}
    for s in content.iter(q("style:style")):
        cp = s.find(q("style:table-cell-properties"))
        tp = s.find(q("style:text-properties"))
        rp = s.find(q("style:table-row-properties"))
        styles[s.get(q("style:name"))] = {
            "background": cp.get(q("fo:background-color"), "") if cp is not None else "",
            "bold": tp is not None and tp.get(q("fo:font-weight")) == "bold",
            "break": rp is not None and rp.get(q("fo:break-before")) == "page",
        }
    cells, look, breaks = {}, {}, []
    table = content.find(".//" + q("table:table"))
    for row_no, r in enumerate(table.findall(q("table:table-row")), start=1):
        if styles.get(r.get(q("table:style-name")), {}).get("break"):
            breaks.append(row_no)
        col = 0
        for c in r:
            if c.tag not in (q("table:table-cell"), q("table:covered-table-cell")):
                continue
            repeat = int(c.get(q("table:number-columns-repeated"), "1"))
            paras = c.findall(q("text:p"))
            if paras:
                ref = col_name(col) + str(row_no)
                cells[ref] = "\n".join("".join(p.itertext()) for p in paras)
                look[ref] = styles.get(c.get(q("table:style-name")), {})
            col += repeat
    meta = ET.fromstring(z.read("meta.xml"))
    return {"cells": cells, "look": look, "breaks": breaks, "sheet": table.get(q("table:name")),
            "language": meta.find(".//" + q("dc:language")).text}


def pt(value):
    assert value.endswith("pt"), value
    return round(float(value[:-2]), 2)


def read_odt(path):
    z = zipfile.ZipFile(path)
    assert z.namelist()[0] == "mimetype"
    content = ET.fromstring(z.read("content.xml"))
    frames = []
    for f in content.iter(q("draw:frame")):
        box = f.find(q("draw:text-box"))
        image = f.find(q("draw:image"))
        frames.append({
            "page": int(f.get(q("text:anchor-page-number"))),
            "x": pt(f.get(q("svg:x"))), "y": pt(f.get(q("svg:y"))),
            "w": pt(f.get(q("svg:width"))), "h": pt(f.get(q("svg:height"))),
            "text": "\n".join("".join(p.itertext()) for p in box.findall(q("text:p"))) if box is not None else "",
            "image": image.get(q("xlink:href")) if image is not None else "",
        })
    flow = content.find(".//" + q("office:text")).findall(q("text:p"))
    styles = ET.fromstring(z.read("styles.xml"))
    layout = styles.find(".//" + q("style:page-layout-properties"))
    return {"frames": frames, "pages": len(flow), "media": [n for n in z.namelist() if n.startswith("Pictures/")],
            "pageWidth": pt(layout.get(q("fo:page-width"))), "pageHeight": pt(layout.get(q("fo:page-height")))}


def read_docx(path):
    """Text boxes (place in twips, text, bold, alignment), sections and the other drawings."""
    z = zipfile.ZipFile(path)
    doc = ET.fromstring(z.read("word/document.xml"))
    body = doc.find(q("w:body"))
    wp = "{http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing}"
    wps = "{http://schemas.microsoft.com/office/word/2010/wordprocessingShape}"
    frames, sections, page, anchors = [], [], 1, 0
    for p in body.findall(q("w:p")):
        for anchor in p.iter(wp + "anchor"):
            box = anchor.find(".//" + wps + "txbx")
            if box is None:
                anchors += 1
                continue
            ext = anchor.find(wp + "extent")
            x = int(anchor.find(wp + "positionH").find(wp + "posOffset").text) // 635
            y = int(anchor.find(wp + "positionV").find(wp + "posOffset").text) // 635
            w, h = int(ext.get("cx")) // 635, int(ext.get("cy")) // 635
            paragraph = box.find(".//" + q("w:p"))
            tabs = paragraph.find(q("w:pPr")).find(q("w:tabs")) if paragraph is not None else None
            if tabs is not None:
                # Texts side by side in one box: each after its tab stops (the k-th tab goes to the
                # k-th stop), a left stop at its frame's left edge, a right or centre one after it.
                stops = [(t.get(q("w:val")), int(t.get(q("w:pos")))) for t in tabs.findall(q("w:tab"))]
                at, left, align, current = 0, 0, "left", None
                for run in paragraph.findall(q("w:r")):
                    if run.find(q("w:tab")) is not None:
                        kind, pos = stops[at]
                        at += 1
                        if kind == "left":
                            left, align = pos, "left"
                        else:
                            align = kind
                        current = None
                        continue
                    text = "".join(n.text or "" for n in run.iter(q("w:t")))
                    if current is None:
                        current = {"page": page, "x": x + left, "y": y, "w": w - left, "h": h, "text": "",
                                   "bold": run.find(".//" + q("w:b")) is not None, "align": align}
                        frames.append(current)
                    current["text"] += text
                continue
            parts = []
            for node in box.iter():
                if node.tag == q("w:t"):
                    parts.append(node.text or "")
                elif node.tag == q("w:br"):
                    parts.append("\n")
            frames.append({"page": page, "x": x, "y": y, "w": w, "h": h, "text": "".join(parts),
                           "bold": box.find(".//" + q("w:b")) is not None,
                           "align": box.find(".//" + q("w:jc")).get(q("w:val"))})
        ppr = p.find(q("w:pPr"))
        if ppr is not None and ppr.find(q("w:sectPr")) is not None:
            page += 1
    for s in body.iter(q("w:sectPr")):
        size = s.find(q("w:pgSz"))
        sections.append([int(size.get(q("w:w"))), int(size.get(q("w:h")))])
    return {"frames": frames, "sections": sections, "anchors": anchors,
            "media": [n for n in z.namelist() if n.startswith("word/media/")]}


def read_pptx(path):
    z = zipfile.ZipFile(path)
    pres = ET.fromstring(z.read("ppt/presentation.xml"))
    rels = ET.fromstring(z.read("ppt/_rels/presentation.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    slides = []
    for sid in pres.find(q("p:sldIdLst")):
        slide = ET.fromstring(z.read("ppt/" + targets[sid.get(q("r:id"))]))
        shapes = []
        for sp in slide.iter(q("p:sp")):
            body = sp.find(q("p:txBody"))
            if body is None:
                continue
            off = sp.find(".//" + q("a:off"))
            ext = sp.find(".//" + q("a:ext"))
            shapes.append({"x": int(off.get("x")), "y": int(off.get("y")), "cx": int(ext.get("cx")),
                           "cy": int(ext.get("cy")),
                           "text": "\n".join("".join(t.text or "" for t in p.iter(q("a:t")))
                                             for p in body.findall(q("a:p"))),
                           "bold": body.find(".//" + q("a:rPr")).get("b") == "1"})
        pics = len(list(slide.iter(q("p:pic"))))
        slides.append({"texts": shapes, "pictures": pics})
    size = pres.find(q("p:sldSz"))
    # Every part the content types name must exist.
    types = ET.fromstring(z.read("[Content_Types].xml"))
    for o in types:
        if o.get("PartName"):
            assert o.get("PartName")[1:] in z.namelist(), o.get("PartName")
    return {"slides": slides, "size": [int(size.get("cx")), int(size.get("cy"))]}


def read_dbf(path):
    data = open(path, "rb").read()
    count = int.from_bytes(data[4:8], "little")
    header = int.from_bytes(data[8:10], "little")
    size = int.from_bytes(data[10:12], "little")
    fields, pos = [], 32
    while data[pos] != 0x0D:
        d = data[pos:pos + 32]
        fields.append([d[:11].split(b"\0")[0].decode("ascii"), chr(d[11]), d[16]])
        pos += 32
    assert pos + 1 == header
    assert len(data) == header + count * size + 1 and data[-1] == 0x1A
    records = []
    for i in range(count):
        rec = data[header + i * size: header + (i + 1) * size]
        assert rec[0:1] == b" "
        values, off = [], 1
        for f in fields:
            values.append(rec[off:off + f[2]].decode("cp1252").rstrip(" "))
            off += f[2]
        records.append(values)
    return {"version": data[0], "language": data[29], "fields": fields, "records": records}


def read_rtf(path):
    """A small RTF reader: the text boxes' place (\\shpleft, \\shptop in twips), bold and text."""
    data = open(path, "rb").read().decode("latin-1")
    assert data.startswith("{\\rtf1")
    frames, sections = [], 1
    token = re.compile(r"\\([a-z]+)(-?\d+)? ?|\\'([0-9a-f]{2})|\\([\\{}])|([{}])|([^\\{}\r\n]+)|[\r\n]")
    depth, skip_depth, current, skip_next, shape = 0, None, None, 0, {"x": 0, "y": 0}
    for m in token.finditer(data):
        word, arg, hexchar, escaped, brace, text = m.groups()
        if brace == "{":
            depth += 1
            continue
        if brace == "}":
            if current is not None and depth == current["depth"]:
                frames.append(current)
                current = None
            if skip_depth is not None and depth == skip_depth:
                skip_depth = None
            depth -= 1
            continue
        if skip_depth is not None:
            continue
        if word in ("fonttbl", "colortbl", "info", "pict", "sp"):
            skip_depth = depth
            continue
        if word == "shp":
            shape = {"x": 0, "y": 0}
        elif word in ("shpleft", "shptop"):
            shape["x" if word == "shpleft" else "y"] = int(arg)
        if word == "sect":
            sections += 1
        elif word == "pard":
            current = {"depth": depth, "page": sections, "x": shape["x"], "y": shape["y"], "text": "", "bold": False}
            stops, pending, left = [], "left", 0
        elif current is not None:
            # Texts side by side in one box: each after its tab stops (the k-th tab goes to the k-th
            # stop), a left stop at its frame's left edge, a right or centre one after it.
            if word in ("tqr", "tqc"):
                pending = "right" if word == "tqr" else "center"
            elif word == "tx":
                stops.append((pending, int(arg)))
                pending = "left"
            elif word == "tab":
                kind, pos = stops.pop(0)
                if current["text"]:
                    frames.append(current)
                    current = dict(current, text="", bold=False)
                if kind == "left":
                    left = pos
                current["x"] = shape["x"] + left
            elif word == "posx":
                current["x"] = int(arg)
            elif word == "posy":
                current["y"] = int(arg)
            elif word == "b":
                current["bold"] = True
            elif word == "u":
                current["text"] += chr(int(arg) % 65536)
                skip_next = 1
            elif word == "line":
                current["text"] += "\n"
            elif hexchar:
                if skip_next:
                    skip_next = 0
                else:
                    current["text"] += bytes([int(hexchar, 16)]).decode("cp1252")
            elif escaped:
                current["text"] += escaped
            elif text:
                current["text"] += text
    for f in frames:
        del f["depth"]
    return {"frames": [f for f in frames if f["text"]], "sections": sections,
            "pictures": data.count("\\pngblip")}


class _Html(HTMLParser):
    def __init__(self):
        super().__init__()
        self.anchors, self.divs, self.images, self.links, self.stack = [], [], [], [], []

    def handle_starttag(self, tag, attrs):
        a = dict(attrs)
        if tag == "a" and "name" in a:
            self.anchors.append(a["name"])
        elif tag == "link":
            self.links.append(a.get("href"))
        elif tag == "img":
            self.images.append(a.get("src"))
        elif tag == "div":
            cls = a.get("class", "").split()
            style = dict(kv.split(":", 1) for kv in a.get("style", "").split(";") if ":" in kv)
            self.stack.append({"class": cls, "style": style, "text": ""})
            return
        if tag == "br" and self.stack:
            self.stack[-1]["text"] += "\n"

    def handle_endtag(self, tag):
        if tag == "div" and self.stack:
            d = self.stack.pop()
            if "t" in d["class"]:
                self.divs.append({"class": [c for c in d["class"] if c != "t"][0],
                                  "x": float(d["style"]["left"][:-2]), "y": float(d["style"]["top"][:-2]),
                                  "text": d["text"]})

    def handle_data(self, data):
        if self.stack:
            self.stack[-1]["text"] += data


def read_html4(path):
    page = open(path, encoding="utf-8").read()
    parser = _Html()
    parser.feed(page)
    css = open(path[: path.rfind(".")] + ".css", encoding="utf-8").read()
    rules = dict(re.findall(r"\.(s\d+)\{([^}]*)\}", css))
    for d in parser.divs:
        d["bold"] = "font-weight:bold" in rules[d["class"]]
    return {"doctype": page.split("\n", 1)[0], "anchors": parser.anchors, "texts": parser.divs,
            "images": parser.images, "links": parser.links, "inlineStyle": "<style" in page}


READERS = {"xlsx": read_xlsx, "xml": read_excel_xml, "ods": read_ods, "odt": read_odt, "docx": read_docx,
           "pptx": read_pptx, "dbf": read_dbf, "rtf": read_rtf, "html4": read_html4}

if __name__ == "__main__":
    print(json.dumps(READERS[sys.argv[1]](sys.argv[2]), ensure_ascii=False))
