#!/usr/bin/env python3
# 20 clean pages of known text for the recognition benchmark: each page a 300 dpi greyscale PNG
# of 12-point prose (drawn by the vips command line), its words in page-NN.words, and all pages
# in one image-only PDF (pages.pdf, through img2pdf, which ocrmypdf brings along).
#   make_pages.py FOLDER [PAGES]
import random
import subprocess
import sys
from pathlib import Path

import img2pdf

WORDS = ("the quick brown fox jumps over lazy dog invoice payment received total amount due "
         "customer order number delivery address account balance statement period report "
         "quarterly results revenue growth margin forecast budget meeting agenda minutes "
         "project schedule milestone review approval signature contract terms conditions").split()

folder = Path(sys.argv[1])
pages = int(sys.argv[2]) if len(sys.argv) > 2 else 20
folder.mkdir(parents=True, exist_ok=True)
random.seed(7)
files = []
for number in range(1, pages + 1):
    lines = [" ".join(random.choice(WORDS) for _ in range(9)).capitalize() + "." for _ in range(30)]
    (folder / f"page-{number:02d}.words").write_text(" ".join(lines))
    raw, png = folder / f"raw-{number:02d}.v", folder / f"page-{number:02d}.png"
    subprocess.run(["vips", "text", str(raw), "\n".join(lines), "--dpi", "300", "--font", "sans 12"], check=True)
    subprocess.run(["vips", "invert", str(raw), str(folder / "inv.v")], check=True)
    subprocess.run(["vips", "embed", str(folder / "inv.v"), str(png), "150", "150", "2550", "3300",
                    "--extend", "white"], check=True)
    raw.unlink()
    (folder / "inv.v").unlink()
    files.append(str(png))
(folder / "pages.pdf").write_bytes(img2pdf.convert(files, layout_fun=img2pdf.get_fixed_dpi_layout_fun((300, 300))))
