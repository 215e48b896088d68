#!/usr/bin/env python3
"""Benchmark inputs, written as plain PDF text with the standard library only:
  pages.pdf     N Letter pages of text lines and vector drawings (rendering, merging)
  scan.pdf      M Letter pages that are each one 200 dpi photo-like picture, Flate-encoded (compression)
  placed.pdf    M pages of text, each with a 2400 x 1800 photo placed 4 x 3 inches (600 dpi) (compression)
  repeated.pdf  M pages of text sharing one 1600 x 1200 photo, stored again on every page (compression)
usage: make_pdfs.py FOLDER PAGES SCAN_PAGES"""
import math, os, random, sys, zlib


def write_pdf(path, pages):
    """pages: list of (content bytes, resources text, extra objects list of bytes)."""
    objects = [b"<< /Type /Catalog /Pages 2 0 R >>", None,
               b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"]
    kids = []
    for content, resources, extras in pages:
        page_number = len(objects) + 1
        first_extra = page_number + 2
        resources = resources.replace("@", str(first_extra))
        objects.append(("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources %s /Contents %d 0 R >>"
                        % (resources, page_number + 1)).encode())
        packed = zlib.compress(content)
        objects.append(b"<< /Length %d /Filter /FlateDecode >>\nstream\n" % len(packed) + packed + b"\nendstream")
        objects.extend(extras)
        kids.append("%d 0 R" % page_number)
    objects[1] = ("<< /Type /Pages /Kids [%s] /Count %d >>" % (" ".join(kids), len(kids))).encode()
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    with open(path, "wb") as f:
        f.write(out)


def text_page(number, rng):
    lines = ["BT /F1 10 Tf 12 TL 54 740 Td"]
    for line in range(56):
        words = " ".join(rng.choice(["quarrix", "page", "render", "vector", "merge", "split", "lorem", "ipsum",
                                     "(%d)" % number, "delta", "omega"]) for _ in range(14))
        lines.append("(%s) '" % words.replace("(", "").replace(")", ""))
    lines.append("ET")
    for shape in range(40):
        x, y = rng.uniform(40, 560), rng.uniform(40, 740)
        lines.append("%.2f %.2f %.2f rg %.1f %.1f %.1f %.1f re f" % (rng.random(), rng.random(), rng.random(),
                                                                       x, y, rng.uniform(5, 60), rng.uniform(5, 60)))
        lines.append("0 0 1 RG 1.5 w %.1f %.1f m %.1f %.1f %.1f %.1f %.1f %.1f c S" % (
            x, y, x + 30, y + 40, x + 60, y - 20, x + 90, y + 10))
    return ("\n".join(lines)).encode(), "<< /Font << /F1 3 0 R >> >>", []


def scan_page(number, width, height, rng):
    rows = bytearray()
    for y in range(height):
        row = bytearray(width * 3)
        base = int(128 + 100 * math.sin(y / 37.0 + number))
        for x in range(0, width * 3, 3):
            grain = rng.randrange(24)
            value = (base + (x // 3) // 9 + grain) & 0xFF
            row[x] = value
            row[x + 1] = (value + 40) & 0xFF
            row[x + 2] = (value * 3) & 0xFF
        rows += row
    packed = zlib.compress(bytes(rows), 6)
    image = (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
             b"/Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(packed)) + packed + b"\nendstream")
    content = b"q 612 0 0 792 0 0 cm /Im0 Do Q"
    return content, "<< /XObject << /Im0 @ 0 R >> >>", [image]


def photo(width, height, seed):
    """A Flate-encoded RGB picture with the gradients and grain of a photo, quick to make: each row
    is one of a pool of grainy rows, shifted in value by a slow wave down the picture."""
    rng = random.Random(seed)
    pool = []
    for _ in range(48):
        row = bytearray(width * 3)
        for x in range(width):
            value = int(90 + 60 * math.sin(x / 53.0 + seed)) + rng.randrange(28)
            row[3 * x], row[3 * x + 1], row[3 * x + 2] = value & 0xFF, (value + 50) & 0xFF, (value // 2 + 30) & 0xFF
        pool.append(bytes(row))
    rows = []
    for y in range(height):
        shift = int(40 * math.sin(y / 71.0 + seed))
        table = bytes((v + shift) % 256 for v in range(256))
        rows.append(rng.choice(pool).translate(table))
    packed = zlib.compress(b"".join(rows), 6)
    return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /DeviceRGB /BitsPerComponent 8 "
            b"/Filter /FlateDecode /Length %d >>\nstream\n" % (width, height, len(packed)) + packed + b"\nendstream")


def text_with_photo(number, rng, image, placement):
    """A text page with one picture drawn at `placement` (x y width height in points)."""
    content, _, _ = text_page(number, rng)
    x, y, w, h = placement
    content += b"\nq %.1f 0 0 %.1f %.1f %.1f cm /Im0 Do Q" % (w, h, x, y)
    return content, "<< /Font << /F1 3 0 R >> /XObject << /Im0 @ 0 R >> >>", [image]


def main():
    folder, pages, scans = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
    rng = random.Random(42)
    write_pdf(os.path.join(folder, "pages.pdf"), [text_page(n, rng) for n in range(1, pages + 1)])
    write_pdf(os.path.join(folder, "scan.pdf"), [scan_page(n, 1275, 1650, rng) for n in range(scans)])
    write_pdf(os.path.join(folder, "placed.pdf"),
              [text_with_photo(n, rng, photo(2400, 1800, n), (150, 300, 288, 216)) for n in range(scans)])
    shared = photo(1600, 1200, 99)
    write_pdf(os.path.join(folder, "repeated.pdf"),
              [text_with_photo(n, rng, shared, (200, 400, 216, 162)) for n in range(scans)])


if __name__ == "__main__":
    main()
