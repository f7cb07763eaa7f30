"""Opens a Word document with python-docx and prints its sections' page sizes (points) as JSON.

Usage: read_docx_sections.py docx FILE."""
import json
import sys

import docx

if __name__ == "__main__":
    document = docx.Document(sys.argv[2])
    print(json.dumps({"sections": [[s.page_width.pt, s.page_height.pt] for s in document.sections]}))
