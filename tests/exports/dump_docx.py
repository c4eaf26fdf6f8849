#!/usr/bin/python3
"""Reads a .docx with python-docx (an independent reader) and prints its
paragraphs as JSON: text, and for each run the font name, size in points and
bold; plus the Normal style's font."""
import json
import sys

import docx


def main(path):
    d = docx.Document(path)
    paragraphs = []
    for p in d.paragraphs:
        runs = [{"text": r.text,
                 "font": r.font.name,
                 "size": r.font.size.pt if r.font.size is not None else None,
                 "bold": r.font.bold} for r in p.runs]
        paragraphs.append({"text": p.text, "runs": runs})
    normal = d.styles["Normal"].font
    out = {"paragraphs": paragraphs,
           "normal": {"font": normal.name,
                      "size": normal.size.pt if normal.size is not None else None,
                      "bold": normal.bold}}
    json.dump(out, sys.stdout, ensure_ascii=False)


if __name__ == "__main__":
    main(sys.argv[1])
