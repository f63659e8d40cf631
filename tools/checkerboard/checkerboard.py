#!/usr/bin/env python3
"""Maintainer tool for the printed checkerboard page that quorel writes.

  checkerboard.py make OUT.doc   writes the page as a flat ODT and converts it
                                 with LibreOffice to a Word 97-2003 .doc
  checkerboard.py check DOC      converts the .doc back to PDF, renders it and
                                 checks one letter page with the 8 x 13 squares

The page: letter size, margins 1.25 in left and right, 1 in top and bottom;
52 black squares of 0.75 in on a grid of 8 columns by 13 rows, top-left
black, rows from -0.375 in above the paragraph, drawn without text wrap so
that nothing flows onto a second page. Needs libreoffice-writer-nogui and
poppler-utils (not needed by the build or the tests).
"""
import os
import shutil
import subprocess
import sys
import tempfile

CELL_IN = 0.75
COLUMNS, ROWS = 8, 13
FIRST_ROW_IN = -0.375


def squares():
    for row in range(ROWS):
        for column in range(COLUMNS):
            if (row + column) % 2 == 0:
                yield column * CELL_IN, FIRST_ROW_IN + row * CELL_IN


def flat_odt():
    rects = "\n".join(
        f'<draw:rect draw:style-name="square" text:anchor-type="paragraph" draw:z-index="{i}" '
        f'svg:x="{x:.4f}in" svg:y="{y:.4f}in" svg:width="{CELL_IN}in" svg:height="{CELL_IN}in"/>'
        for i, (x, y) in enumerate(squares()))
    return f'''<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
 xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
 xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.text">
<office:automatic-styles>
 <style:page-layout style:name="letter">
  <style:page-layout-properties fo:page-width="8.5in" fo:page-height="11in" style:print-orientation="portrait"
   fo:margin-left="1.25in" fo:margin-right="1.25in" fo:margin-top="1in" fo:margin-bottom="1in"/>
 </style:page-layout>
 <style:style style:name="square" style:family="graphic">
  <style:graphic-properties draw:fill="solid" draw:fill-color="#000000" draw:stroke="solid"
   svg:stroke-color="#000000" style:wrap="run-through" style:run-through="foreground"
   style:vertical-pos="from-top" style:vertical-rel="paragraph"
   style:horizontal-pos="from-left" style:horizontal-rel="paragraph"/>
 </style:style>
</office:automatic-styles>
<office:master-styles>
 <style:master-page style:name="Standard" style:page-layout-name="letter"/>
</office:master-styles>
<office:body><office:text><text:p>
{rects}
</text:p></office:text></office:body>
</office:document>
'''


def soffice(*args, cwd):
    subprocess.run(["soffice", "--headless", "--norestore", *args], cwd=cwd, check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=180)


def make(out):
    with tempfile.TemporaryDirectory() as work:
        with open(os.path.join(work, "checkerboard.fodt"), "w") as f:
            f.write(flat_odt())
        soffice("--convert-to", 'doc:MS Word 97', "checkerboard.fodt", cwd=work)
        shutil.copyfile(os.path.join(work, "checkerboard.doc"), out)
    print(f"{out}: {os.path.getsize(out)} bytes")


def check(doc):
    """One page; 52 dark squares of the right size where the grid puts them."""
    with tempfile.TemporaryDirectory() as work:
        shutil.copyfile(doc, os.path.join(work, "page.doc"))
        soffice("--convert-to", "pdf", "page.doc", cwd=work)
        info = subprocess.run(["pdfinfo", os.path.join(work, "page.pdf")], capture_output=True,
                              text=True, check=True).stdout
        pages = int(next(l.split()[1] for l in info.splitlines() if l.startswith("Pages:")))
        size = next(l for l in info.splitlines() if l.startswith("Page size:"))
        dpi = 100
        subprocess.run(["pdftoppm", "-r", str(dpi), "-gray", "-f", "1", "-l", "1",
                        os.path.join(work, "page.pdf"), os.path.join(work, "page")], check=True)
        pgm = next(p for p in os.listdir(work) if p.endswith(".pgm"))
        width, height, pixels = read_pgm(os.path.join(work, pgm))
    problems = []
    if pages != 1:
        problems.append(f"{pages} pages, expected 1")
    if "612 x 792" not in size:
        problems.append(f"not a letter page: {size}")
    paragraph_top_in = 1.0
    for row in range(ROWS):
        for column in range(COLUMNS):
            cx = (1.25 + (column + 0.5) * CELL_IN) * dpi
            cy = (paragraph_top_in + FIRST_ROW_IN + (row + 0.5) * CELL_IN) * dpi
            value = pixels[int(cy) * width + int(cx)]
            black = (row + column) % 2 == 0
            if black != (value < 128):
                problems.append(f"square row {row} column {column}: grey {value}")
    dark = sum(1 for v in pixels if v < 128) / (dpi * dpi)
    expected = 52 * CELL_IN * CELL_IN
    if abs(dark - expected) > 0.05 * expected:
        problems.append(f"{dark:.2f} square inches dark, expected {expected:.2f}")
    for p in problems:
        print("checkerboard:", p)
    print(f"{doc}: {pages} page(s), {size.split(':', 1)[1].strip()}, {dark:.2f} in^2 black"
          + (" - OK" if not problems else " - FAILED"))
    return 0 if not problems else 1


def read_pgm(path):
    with open(path, "rb") as f:
        data = f.read()
    fields, pos = [], 0
    while len(fields) < 4:
        while data[pos:pos + 1].isspace():
            pos += 1
        end = pos
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[pos:end])
        pos = end
    width, height = int(fields[1]), int(fields[2])
    return width, height, data[pos + 1:pos + 1 + width * height]


if __name__ == "__main__":
    if len(sys.argv) != 3 or sys.argv[1] not in ("make", "check"):
        sys.exit(__doc__)
    sys.exit(make(sys.argv[2]) if sys.argv[1] == "make" else check(sys.argv[2]))
