"""Reads the drawings and texts of an exported document (docx, odt, pptx, rtf) with the standard
library and prints them as JSON: per page, every item with its kind, place and size in points
(converted from the format's own unit), its look and its place in the format's stacking order.

Usage: read_documents.py FORMAT FILE.

Items: {"kind": "text" | "line" | "rect" | "picture", "x", "y", "w", "h", "z"}; lines add
"x1", "y1", "x2", "y2", "color", "width"; frames "fill", "stroke", "strokeWidth"; pictures
"png": [width, height] of a valid PNG (or null); texts "paragraphs": [{"align", "runs":
[{"text", "bold", "color", "size"}]}]. Larger z is painted later."""
import json
import re
import struct
import sys
import zipfile
import xml.etree.ElementTree as ET

NS = {
    "r": "http://schemas.openxmlformats.org/officeDocument/2006/relationships",
    "w": "http://schemas.openxmlformats.org/wordprocessingml/2006/main",
    "wp": "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing",
    "a": "http://schemas.openxmlformats.org/drawingml/2006/main",
    "pic": "http://schemas.openxmlformats.org/drawingml/2006/picture",
    "wps": "http://schemas.microsoft.com/office/word/2010/wordprocessingShape",
    "p": "http://schemas.openxmlformats.org/presentationml/2006/main",
    "office": "urn:oasis:names:tc:opendocument:xmlns:office:1.0",
    "text": "urn:oasis:names:tc:opendocument:xmlns:text:1.0",
    "draw": "urn:oasis:names:tc:opendocument:xmlns:drawing:1.0",
    "svg": "urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0",
    "style": "urn:oasis:names:tc:opendocument:xmlns:style:1.0",
    "fo": "urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0",
    "xlink": "http://www.w3.org/1999/xlink",
}
EMU = 12700.0
TWIP = 20.0


def q(tag):
    prefix, name = tag.split(":")
    return "{%s}%s" % (NS[prefix], name)


def png_size(data):
    """[width, height] of a PNG whose every chunk is whole and whose CRCs match; None otherwise."""
    import zlib
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    pos, size, ended = 8, None, False
    while pos + 8 <= len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        crc = data[pos + 8 + length:pos + 12 + length]
        if len(body) != length or len(crc) != 4 or zlib.crc32(kind + body) != struct.unpack(">I", crc)[0]:
            return None
        if kind == b"IHDR":
            size = list(struct.unpack(">II", body[:8]))
        pos += 12 + length
        if kind == b"IEND":
            ended = True
            break
    return size if ended else None


def box(x, y, w, h):
    return {"x": round(x, 3), "y": round(y, 3), "w": round(w, 3), "h": round(h, 3)}


# ---- DrawingML (docx, pptx) ----

def solid(parent):
    if parent is None:
        return None
    fill = parent.find(q("a:solidFill"))
    if fill is None:
        return None
    return "#" + fill.find(q("a:srgbClr")).get("val").lower()


def shape_item(sppr, x, y, w, h):
    """A line or frame from DrawingML shape properties at a place in points."""
    geom = sppr.find(q("a:prstGeom")).get("prst")
    ln = sppr.find(q("a:ln"))
    item = box(x, y, w, h)
    if geom == "line":
        flip = sppr.find(q("a:xfrm")).get("flipV") == "1"
        item.update(kind="line", color=solid(ln), width=int(ln.get("w")) / EMU,
                    x1=x, y1=y + h if flip else y, x2=x + w, y2=y if flip else y + h)
    else:
        item.update(kind="rect", fill=solid(sppr), stroke=solid(ln),
                    strokeWidth=int(ln.get("w")) / EMU if ln is not None and ln.get("w") else 0)
    return item


def drawing_runs(paragraph):
    runs = []
    for r in paragraph.findall(q("a:r")):
        rpr = r.find(q("a:rPr"))
        runs.append({"text": r.find(q("a:t")).text or "", "bold": rpr.get("b") == "1",
                     "color": solid(rpr), "size": int(rpr.get("sz")) / 100})
    return runs


def read_pptx(path):
    z = zipfile.ZipFile(path)
    pres = ET.fromstring(z.read("ppt/presentation.xml"))
    rels = ET.fromstring(z.read("ppt/_rels/presentation.xml.rels"))
    targets = {r.get("Id"): r.get("Target") for r in rels}
    pages = []
    for sid in pres.find(q("p:sldIdLst")):
        name = targets[sid.get(q("r:id"))]
        slide = ET.fromstring(z.read("ppt/" + name))
        slide_rels = ET.fromstring(z.read("ppt/slides/_rels/" + name.split("/")[-1] + ".rels"))
        media = {r.get("Id"): "ppt/" + r.get("Target")[3:] for r in slide_rels}
        items = []
        tree = slide.find(q("p:cSld")).find(q("p:spTree"))
        for order, node in enumerate(list(tree)):
            sppr = node.find(q("p:spPr"))
            if sppr is None:
                continue
            off, ext = sppr.find(q("a:xfrm")).find(q("a:off")), sppr.find(q("a:xfrm")).find(q("a:ext"))
            x, y = int(off.get("x")) / EMU, int(off.get("y")) / EMU
            w, h = int(ext.get("cx")) / EMU, int(ext.get("cy")) / EMU
            if node.tag == q("p:pic"):
                rid = node.find(".//" + q("a:blip")).get(q("r:embed"))
                item = box(x, y, w, h)
                item.update(kind="picture", png=png_size(z.read(media[rid])))
            elif node.find(q("p:txBody")) is not None:
                # A text box shows what is behind it: no fill, no outline.
                assert sppr.find(q("a:noFill")) is not None
                ln = sppr.find(q("a:ln"))
                assert ln is None or ln.find(q("a:noFill")) is not None
                item = box(x, y, w, h)
                paragraphs = []
                for p in node.find(q("p:txBody")).findall(q("a:p")):
                    ppr = p.find(q("a:pPr"))
                    algn = ppr.get("algn") if ppr is not None else "l"
                    paragraphs.append({"align": {"l": "left", "ctr": "center", "r": "right", "just": "justify"}[algn],
                                       "runs": drawing_runs(p)})
                item.update(kind="text", paragraphs=paragraphs)
            else:
                item = shape_item(sppr, x, y, w, h)
            item["z"] = order
            items.append(item)
        pages.append(items)
    return {"pages": pages}


def docx_paragraph(p):
    """A paragraph of a text box: its alignment and runs."""
    ppr = p.find(q("w:pPr"))
    runs = []
    for r in p.findall(q("w:r")):
        rpr = r.find(q("w:rPr"))
        text = "".join((n.text or "") if n.tag == q("w:t") else "\n"
                       for n in r if n.tag in (q("w:t"), q("w:br")))
        runs.append({"text": text, "bold": rpr.find(q("w:b")) is not None,
                     "color": "#" + rpr.find(q("w:color")).get(q("w:val")).lower(),
                     "size": int(rpr.find(q("w:sz")).get(q("w:val"))) / 2})
    return {"align": ppr.find(q("w:jc")).get(q("w:val")).replace("both", "justify"), "runs": runs}


def read_docx(path):
    z = zipfile.ZipFile(path)
    doc = ET.fromstring(z.read("word/document.xml"))
    rels = ET.fromstring(z.read("word/_rels/document.xml.rels"))
    media = {r.get("Id"): "word/" + r.get("Target") for r in rels}
    body = doc.find(q("w:body"))
    pages, items = [], []
    for p in body.findall(q("w:p")):
        ppr = p.find(q("w:pPr"))
        assert ppr is None or ppr.find(q("w:framePr")) is None, "texts are text boxes, not frames"
        for anchor in p.iter(q("wp:anchor")):
            x = int(anchor.find(q("wp:positionH")).find(q("wp:posOffset")).text) / EMU
            y = int(anchor.find(q("wp:positionV")).find(q("wp:posOffset")).text) / EMU
            assert anchor.find(q("wp:positionH")).get("relativeFrom") == "page"
            ext = anchor.find(q("wp:extent"))
            w, h = int(ext.get("cx")) / EMU, int(ext.get("cy")) / EMU
            layer = 0 if anchor.get("behindDoc") == "1" else 2
            data = anchor.find(q("a:graphic")).find(q("a:graphicData"))
            if data.find(q("pic:pic")) is not None:
                rid = data.find(".//" + q("a:blip")).get(q("r:embed"))
                item = box(x, y, w, h)
                item.update(kind="picture", png=png_size(z.read(media[rid])))
            else:
                wsp = data.find(q("wps:wsp"))
                txbx = wsp.find(q("wps:txbx"))
                if txbx is not None:
                    sppr = wsp.find(q("wps:spPr"))
                    # A text box shows what is behind it: no fill, no outline.
                    assert sppr.find(q("a:noFill")) is not None
                    assert sppr.find(q("a:ln")).find(q("a:noFill")) is not None
                    item = box(x, y, w, h)
                    item.update(kind="text", paragraphs=[docx_paragraph(tp) for tp in
                                                         txbx.find(q("w:txbxContent")).findall(q("w:p"))])
                else:
                    item = shape_item(wsp.find(q("wps:spPr")), x, y, w, h)
            item["z"] = layer * 1e6 + int(anchor.get("relativeHeight"))
            items.append(item)
        if ppr is not None and ppr.find(q("w:sectPr")) is not None:
            pages.append(items)
            items = []
    pages.append(items)
    return {"pages": pages}


# ---- OpenDocument ----

def pt(value):
    assert value.endswith("pt"), value
    return float(value[:-2])


def read_odt(path):
    z = zipfile.ZipFile(path)
    content = ET.fromstring(z.read("content.xml"))
    styles = {}
    for s in content.find(q("office:automatic-styles")):
        styles[s.get(q("style:name"))] = s
    pages = {}

    def page_of(node):
        assert node.get(q("text:anchor-type")) == "page"
        return pages.setdefault(int(node.get(q("text:anchor-page-number"))), [])

    def graphic(node):
        return styles[node.get(q("draw:style-name"))].find(q("style:graphic-properties"))

    for node in content.find(q("office:body")).find(q("office:text")):
        z_index = int(node.get(q("draw:z-index"), "-1"))
        if node.tag == q("draw:frame"):
            item = box(pt(node.get(q("svg:x"))), pt(node.get(q("svg:y"))),
                       pt(node.get(q("svg:width"))), pt(node.get(q("svg:height"))))
            image = node.find(q("draw:image"))
            if image is not None:
                item.update(kind="picture", png=png_size(z.read(image.get(q("xlink:href")))))
            else:
                paragraphs = []
                for p in node.find(q("draw:text-box")).findall(q("text:p")):
                    pprops = styles[p.get(q("text:style-name"))].find(q("style:paragraph-properties"))
                    align = {"start": "left", "end": "right"}.get(pprops.get(q("fo:text-align")),
                                                                  pprops.get(q("fo:text-align")))
                    runs = []
                    pstyle = styles[p.get(q("text:style-name"))].find(q("style:text-properties"))
                    if p.text:
                        runs.append(odt_run(p.text, pstyle))
                    for span in p.findall(q("text:span")):
                        text = (span.text or "") + "".join(
                            ("\n" if c.tag == q("text:line-break") else "") + (c.tail or "") for c in span)
                        tprops = styles[span.get(q("text:style-name"))].find(q("style:text-properties"))
                        runs.append(odt_run(text, tprops))
                    paragraphs.append({"align": align, "runs": runs})
                item.update(kind="text", paragraphs=paragraphs)
        elif node.tag == q("draw:rect"):
            g = graphic(node)
            item = box(pt(node.get(q("svg:x"))), pt(node.get(q("svg:y"))),
                       pt(node.get(q("svg:width"))), pt(node.get(q("svg:height"))))
            item.update(kind="rect",
                        fill=g.get(q("draw:fill-color")) if g.get(q("draw:fill")) == "solid" else None,
                        stroke=g.get(q("svg:stroke-color")) if g.get(q("draw:stroke")) == "solid" else None,
                        strokeWidth=pt(g.get(q("svg:stroke-width"))) if g.get(q("draw:stroke")) == "solid" else 0)
        elif node.tag == q("draw:line"):
            g = graphic(node)
            x1, y1 = pt(node.get(q("svg:x1"))), pt(node.get(q("svg:y1")))
            x2, y2 = pt(node.get(q("svg:x2"))), pt(node.get(q("svg:y2")))
            item = box(min(x1, x2), min(y1, y2), abs(x2 - x1), abs(y2 - y1))
            item.update(kind="line", x1=x1, y1=y1, x2=x2, y2=y2, color=g.get(q("svg:stroke-color")),
                        width=pt(g.get(q("svg:stroke-width"))))
        else:
            continue
        item["z"] = z_index
        page_of(node).append(item)
    # z-indexes count from 0 without gaps (office suites hide frames otherwise).
    zs = sorted(item["z"] for page in pages.values() for item in page)
    assert zs == list(range(len(zs))), zs
    count = len(content.find(q("office:body")).find(q("office:text")).findall(q("text:p")))
    return {"pages": [pages.get(i + 1, []) for i in range(max([count] + list(pages.keys())))]}


def odt_run(text, props):
    return {"text": text, "bold": props is not None and props.get(q("fo:font-weight")) == "bold",
            "color": props.get(q("fo:color")) if props is not None else None,
            "size": pt(props.get(q("fo:font-size"))) if props is not None else None}


# ---- RTF ----

TOKEN = re.compile(rb"\\([a-z]+)(-?\d+)? ?|\\'([0-9a-f]{2})|\\([\\{}*])|([{}])|([^\\{}\r\n]+)|[\r\n]")


def parse_rtf(data):
    """The RTF as a tree of groups: each a list of ("word", name, arg), ("text", str) and groups."""
    root, stack = [], []
    current = root
    for m in TOKEN.finditer(data):
        word, arg, hexchar, escaped, brace, text = m.groups()
        if brace == b"{":
            group = []
            current.append(group)
            stack.append(current)
            current = group
        elif brace == b"}":
            current = stack.pop()
        elif word:
            current.append(("word", word.decode(), int(arg) if arg is not None else None))
        elif hexchar:
            current.append(("hex", int(hexchar, 16)))
        elif escaped:
            current.append(("text", escaped.decode()) if escaped != b"*" else ("star",))
        elif text:
            current.append(("text", text.decode("latin-1")))
    assert not stack, "unbalanced braces"
    assert len(root) == 1
    return root[0]


def words(group):
    return {t[1]: t[2] for t in group if isinstance(t, tuple) and t[0] == "word"}


def group_text(group):
    return "".join(t[1] for t in group if isinstance(t, tuple) and t[0] == "text")


def first_word(group):
    for t in group:
        if isinstance(t, tuple) and t[0] == "word":
            return t[1]
        if isinstance(t, tuple) and t[0] == "star":
            continue
        return None
    return None


def read_rtf(path):
    doc = parse_rtf(open(path, "rb").read())
    colors = [None]
    for g in doc:
        if isinstance(g, list) and first_word(g) == "colortbl":
            rgb = {}
            for t in g:
                if t[0] == "word" and t[1] in ("red", "green", "blue"):
                    rgb[t[1]] = t[2]
                elif t[0] == "text" and ";" in t[1] and rgb:
                    colors.append("#%02x%02x%02x" % (rgb["red"], rgb["green"], rgb["blue"]))
                    rgb = {}
    pages, state = [[]], {"order": 0}

    def shape(group):
        inst = next(g for g in group if isinstance(g, list) and "shpinst" in words(g))
        w = words(inst)
        props = {}
        for sp in inst:
            if isinstance(sp, list) and first_word(sp) == "sp":
                sn = next(g for g in sp if isinstance(g, list) and first_word(g) == "sn")
                sv = next(g for g in sp if isinstance(g, list) and first_word(g) == "sv")
                pict = next((g for g in sv if isinstance(g, list) and first_word(g) == "pict"), None)
                props[group_text(sn).strip()] = pict if pict is not None else group_text(sv).strip()
        x, y = w["shpleft"] / TWIP, w["shptop"] / TWIP
        item = box(x, y, (w["shpright"] - w["shpleft"]) / TWIP, (w["shpbottom"] - w["shptop"]) / TWIP)
        assert "shpbxpage" in w and "shpbypage" in w
        state["shapes"] = state.get("shapes", 0) + 1  # shapes stack in the order of the file
        item["z"] = (0 if w["shpfblwtxt"] == 1 else 2) * 1e6 + state["shapes"]

        def color(v):
            v = int(v)
            return "#%02x%02x%02x" % (v & 255, (v >> 8) & 255, (v >> 16) & 255)
        kind = props["shapeType"]
        if kind == "20":
            flip = props.get("fFlipV") == "1"
            item.update(kind="line", color=color(props["lineColor"]), width=int(props["lineWidth"]) / EMU,
                        x1=item["x"], y1=item["y"] + (item["h"] if flip else 0),
                        x2=item["x"] + item["w"], y2=item["y"] + (0 if flip else item["h"]))
        elif kind == "1":
            item.update(kind="rect", fill=color(props["fillColor"]) if props.get("fFilled") == "1" else None,
                        stroke=color(props["lineColor"]) if props.get("fLine") == "1" else None,
                        strokeWidth=int(props["lineWidth"]) / EMU if props.get("fLine") == "1" else 0)
        elif kind == "75":
            pict = props["pib"]
            assert "pngblip" in words(pict)
            data = bytes.fromhex(re.sub(r"\s", "", group_text(pict)))
            size = png_size(data)
            w = words(pict)
            if size != [w["picw"], w["pich"]]:
                size = None
            item.update(kind="picture", png=size)
        elif kind == "202":
            # A text box shows what is behind it: no fill, no outline.
            assert props.get("fFilled") == "0" and props.get("fLine") == "0", props
            text = next(g for g in inst if isinstance(g, list) and first_word(g) == "shptxt")
            state["box"] = []
            walk(text, {"bold": False, "color": None, "size": 12})
            item.update(kind="text", paragraphs=state.pop("box"))
        pages[-1].append(item)

    def walk(group, chars):
        """Walks a group: shapes, and framed paragraphs with their runs."""
        chars = dict(chars)
        for t in group:
            if isinstance(t, list):
                head = first_word(t)
                if head == "shp":
                    shape(t)
                elif head not in ("fonttbl", "colortbl", "info", "stylesheet"):
                    walk(t, chars)
                continue
            if t[0] == "word":
                name, arg = t[1], t[2]
                if name == "sect":
                    pages.append([])
                elif name == "pard":
                    state["para"] = {"frame": None, "align": "left", "runs": []}
                elif name in ("posx", "posy", "absw", "absh") and state.get("para") is not None:
                    frame = state["para"]["frame"] or {}
                    frame[name] = abs(arg)
                    state["para"]["frame"] = frame
                elif name in ("ql", "qc", "qr", "qj") and state.get("para") is not None:
                    state["para"]["align"] = {"ql": "left", "qc": "center", "qr": "right", "qj": "justify"}[name]
                elif name == "plain":
                    chars = {"bold": False, "color": None, "size": 12}
                elif name == "b":
                    chars["bold"] = arg != 0
                elif name == "cf":
                    chars["color"] = colors[arg]
                elif name == "fs":
                    chars["size"] = arg / 2
                elif name == "line":
                    add_text("\n", chars)
                elif name == "u":
                    add_text(chr(arg % 65536), chars)
                    state["skip"] = 1
                elif name == "par":
                    end_paragraph()
            elif t[0] == "hex":
                if state.get("skip"):
                    state["skip"] = 0
                else:
                    add_text(bytes([t[1]]).decode("cp1252"), chars)
            elif t[0] == "text":
                add_text(t[1], chars)

    def add_text(text, chars):
        para = state.get("para")
        if para is None or (para["frame"] is None and state.get("box") is None):
            return
        runs = para["runs"]
        if runs and all(runs[-1][k] == chars.get(k) for k in ("bold", "color", "size")):
            runs[-1]["text"] += text
        else:
            runs.append({"text": text, "bold": chars.get("bold", False), "color": chars.get("color"),
                         "size": chars.get("size")})

    def end_paragraph():
        para = state.get("para")
        if para is not None and state.get("box") is not None:
            state["box"].append({"align": para["align"], "runs": para["runs"]})
            state["para"] = {"frame": None, "align": "left", "runs": []}
            return
        if para is None or para["frame"] is None:
            return
        f = para["frame"]
        key = (f["posx"], f["posy"], f["absw"], f["absh"])
        paragraph = {"align": para["align"], "runs": para["runs"]}
        last = pages[-1][-1] if pages[-1] else None
        if last is not None and last.get("key") == key:
            last["paragraphs"].append(paragraph)
        else:
            state["order"] += 1
            item = box(f["posx"] / TWIP, f["posy"] / TWIP, f["absw"] / TWIP, f["absh"] / TWIP)
            item.update(kind="text", key=key, paragraphs=[paragraph], z=1e6 + state["order"])
            pages[-1].append(item)
        state["para"] = {"frame": None, "align": "left", "runs": []}

    walk(doc, {"bold": False, "color": None, "size": 12})
    for page in pages:
        for item in page:
            item.pop("key", None)
    return {"pages": pages}


if __name__ == "__main__":
    fmt, file = sys.argv[1], sys.argv[2]
    print(json.dumps({"docx": read_docx, "odt": read_odt, "pptx": read_pptx, "rtf": read_rtf}[fmt](file)))
