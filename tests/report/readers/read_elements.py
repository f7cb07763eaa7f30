"""Reads a web page with the standard library's HTML parser and prints its elements as JSON.

Usage: read_elements.py html FILE. Every element: its tag, its attributes (names as the parser
sees them) and its style declarations."""
import json
import sys
from html.parser import HTMLParser


class _Elements(HTMLParser):
    def __init__(self):
        super().__init__()
        self.elements = []

    def handle_starttag(self, tag, attrs):
        a = {k: (v or "") for k, v in attrs}
        style = {}
        for decl in a.get("style", "").split(";"):
            if ":" in decl:
                k, v = decl.split(":", 1)
                style[k.strip()] = v.strip()
        self.elements.append({"tag": tag, "attrs": a, "style": style})


if __name__ == "__main__":
    parser = _Elements()
    parser.feed(open(sys.argv[2], encoding="utf-8").read())
    print(json.dumps({"elements": parser.elements}, ensure_ascii=False))
