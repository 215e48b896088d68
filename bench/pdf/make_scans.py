#!/usr/bin/env python3
"""Scanned documents as a scanner writes them, for the compression benchmark: text pages (those of
pages.pdf from make_pdfs.py) rendered at 300 dpi by Ghostscript, given paper tone, grain and a
little blur by FFmpeg, JPEG-encoded by Ghostscript (FFmpeg writes no one-channel JPEG), and stored
one picture per Letter page:
  scan-gray.pdf   8-bit grey JPEG pages (quality 88)
  scan-color.pdf  RGB JPEG pages (quality 88)
  scan-rgbgray.pdf the grey pages as RGB JPEGs, as a scanner left in colour mode makes them
  scan-bw.pdf     1-bit pages, Flate-compressed (the speckle of a thresholded scan included)
  scan-bw600.pdf  half as many 1-bit pages at 600 dpi, an office scanner's black-and-white setting
usage: make_scans.py PAGES_PDF FOLDER PAGES"""
import glob, os, subprocess, sys, tempfile, zlib

from make_pdfs import write_pdf

DPI = 300
# Paper a little grey, ink not quite black, grain, and the softness of a scanner's optics.
LOOK = "lutyuv=y=val*0.78+40,noise=alls=14:allf=t,gblur=sigma=0.6"


def run(*command):
    subprocess.run(command, check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def picture_page(stream):
    return b"q 612 0 0 792 0 0 cm /Im0 Do Q", "<< /XObject << /Im0 @ 0 R >> >>", [stream]


def image_stream(width, height, space, bits, filter_name, data):
    return (b"<< /Type /XObject /Subtype /Image /Width %d /Height %d /ColorSpace /%s /BitsPerComponent %d "
            b"/Filter /%s /Length %d >>\nstream\n" % (width, height, space, bits, filter_name, len(data))
            + data + b"\nendstream")


def read_pbm(path):
    """Width, height and rows of a binary PBM (1 = black, rows padded to whole bytes)."""
    data = open(path, "rb").read()
    fields, at = [], 0
    while len(fields) < 3:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    return int(fields[1]), int(fields[2]), data[at + 1:]


def main():
    source, folder, pages = sys.argv[1], sys.argv[2], int(sys.argv[3])
    width, height = int(8.5 * DPI), 11 * DPI
    with tempfile.TemporaryDirectory() as work:
        for device, kind in (("pgmraw", "gray"), ("ppmraw", "color")):
            run("gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=" + device, "-r%d" % DPI,
                "-dFirstPage=1", "-dLastPage=%d" % pages, "-o", os.path.join(work, kind + "-%02d.pnm"), source)
        # name, rendered pages, samples, colour space, Ghostscript's JPEG device
        for kind, rendered, samples, space, jpeg in (("gray", "gray", "gray", b"DeviceGray", "jpeggray"),
                                                     ("color", "color", "rgb24", b"DeviceRGB", "jpeg"),
                                                     ("rgbgray", "gray", "rgb24", b"DeviceRGB", "jpeg")):
            extension = ".pgm" if samples == "gray" else ".ppm"
            run("ffmpeg", "-y", "-loglevel", "error", "-i", os.path.join(work, rendered + "-%02d.pnm"), "-vf", LOOK,
                "-pix_fmt", samples, os.path.join(work, kind + "-look-%02d" + extension))
            # The grainy pages as raw pictures, which Ghostscript draws pixel for pixel into JPEGs.
            raw = []
            for path in sorted(glob.glob(os.path.join(work, kind + "-look-*" + extension))):
                data = open(path, "rb").read()
                size = width * height * (1 if samples == "gray" else 3)
                raw.append(picture_page(image_stream(width, height, space, 8, b"FlateDecode",
                                                     zlib.compress(data[len(data) - size:], 1))))
            write_pdf(os.path.join(work, kind + "-raw.pdf"), raw)
            run("gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=" + jpeg, "-r%d" % DPI, "-dJPEGQ=88",
                "-o", os.path.join(work, kind + "-%02d.jpg"), os.path.join(work, kind + "-raw.pdf"))
            write_pdf(os.path.join(folder, "scan-%s.pdf" % kind),
                      [picture_page(image_stream(width, height, space, 8, b"DCTDecode", open(path, "rb").read()))
                       for path in sorted(glob.glob(os.path.join(work, kind + "-??.jpg")))])
        # Thresholded after the grain, as a scanner's black-and-white mode does.
        for name, dpi, count in (("scan-bw", DPI, pages), ("scan-bw600", 2 * DPI, max(1, pages // 2))):
            run("gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=pgmraw", "-r%d" % dpi, "-dFirstPage=1",
                "-dLastPage=%d" % count, "-o", os.path.join(work, name + "-%02d.pgm"), source)
            run("ffmpeg", "-y", "-loglevel", "error", "-i", os.path.join(work, name + "-%02d.pgm"), "-vf",
                LOOK + ",format=gray,lutyuv=y='if(lt(val,150),0,255)'", "-pix_fmt", "monob",
                os.path.join(work, name + "-%02d.pbm"))
            inverted = bytes(255 - value for value in range(256))  # PDF's 1-bit grey has 0 for black
            bw_pages = []
            for path in sorted(glob.glob(os.path.join(work, name + "-*.pbm"))):
                columns, rows, bits = read_pbm(path)
                bw_pages.append(picture_page(image_stream(columns, rows, b"DeviceGray", 1, b"FlateDecode",
                                                          zlib.compress(bits.translate(inverted), 6))))
            write_pdf(os.path.join(folder, name + ".pdf"), bw_pages)

if __name__ == "__main__":
    main()
