#!/usr/bin/env python3
"""Real documents to Markdown, Quarrix beside pandoc, scored on what a reader of the Markdown sees.

Manuals, READMEs and man pages from this machine's documentation (none written for Quarrix) are
made into every input kind: pandoc writes DOCX, ODT and RTF; LibreOffice turns pandoc's ODT into
DOCX, ODT, RTF, DOC and PDF; pandoc's plain-text writer gives TXT; HTML sources are used as they
stand. Each file is converted by Quarrix and, where pandoc reads the kind, by pandoc -t gfm. Both
Markdown texts are rendered by cmark-gfm (tables and footnotes on, raw HTML passed through as a
viewer would) and compared with the source document as a browser shows it. PDFs, which pandoc does
not read, are also read by pdftotext -layout, whose plain text is scored on its words alone:

  recall     visible words of the source found in the rendered Markdown (multiset)
  cells      table cells of the source that stand apart in the rendered tables: a cell's words
             equal one cell of the output, or a run of its lines (parted by <br> or "|")
  notes      footnotes of the source rendered as footnotes
  items      list items of the source rendered as list items
  lone •     paragraphs or items holding nothing but a bullet glyph

The LibreOffice routes are scored against what LibreOffice's files really hold. LibreOffice does
not keep everything of pandoc's ODT when it opens it: a table inside a list item, which ODF does
not allow there, is dropped with its words (two tables of mime-info-spec, 220 words), so the
DOCX, ODT, RTF, DOC and PDF it writes never held them and no reader of those files can show them.
For these routes the words and cells that pandoc's ODT holds and the ODT LibreOffice wrote from it
does not are taken out of the source's (as often as they went missing). Both ODTs are read by the
same plain walk of their content.xml (notes included), independent of LibreOffice and of Quarrix,
so that only what LibreOffice dropped counts; nothing is ever added, and the words dropped are
printed.

The LO PDF route is scored the same way against what the PDF holds. LibreOffice breaks a word
wider than its narrow table cell where the cell ends, with no hyphen ("PreviewImageLen" over "gth"),
and the PDF says nothing about the cut: it holds two words there, and no reader of its text can
know they were one. So a source word that the PDF's own text (poppler's pdftotext -raw, independent
of Quarrix) holds only as pieces, one ending a line and the rest starting the lines under it, is
taken out of that route's reference too, each time, and the count is printed. Every other word,
whether the PDF holds it or not, stays. The row "LO PDF whole" scores the same outputs against every word of the source, cut
ones included, so what the cuts cost stays in view. The converter leaves such lines apart: where
a line ended is all the PDF holds, and a column of single words ("ThumbnailLength" over "in",
"ExifIFD" over "ExifIFD") looks the same as a cut word.

  python3 bench/markdown/real_documents.py QUARRIX_BINARY [WORK_FOLDER]
(a WORK_FOLDER from an earlier run is scored again without making its inputs anew)
"""
import collections
import gzip
import html
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree
import zipfile

SOURCES = [
    # (name, path, kind): kind "gfm" for Markdown, "html", or "man"
    ("node-building", "/usr/share/doc/nodejs/BUILDING.md", "gfm"),
    ("node-webcrypto", "/usr/share/doc/nodejs/api/webcrypto.md", "gfm"),
    ("node-benchmarks", "/usr/share/doc/nodejs/contributing/writing-and-running-benchmarks.md", "gfm"),
    ("node-v8", "/usr/share/doc/nodejs/contributing/maintaining/maintaining-V8.md", "gfm"),
    ("pip-installation", "/usr/share/doc/python3-pip/html/installation.md", "gfm"),
    ("systemd-environment", "/usr/share/doc/systemd/ENVIRONMENT.md.gz", "gfm"),
    ("systemd-uids-gids", "/usr/share/doc/systemd/UIDS-GIDS.md.gz", "gfm"),
    ("systemd-coding-style", "/usr/share/doc/systemd/CODING_STYLE.md.gz", "gfm"),
    ("zstd-readme", "/usr/share/doc/zstd/README.md.gz", "gfm"),
    ("qpdf-readme", "/usr/share/doc/libqpdf-dev/README.md.gz", "gfm"),
    ("man-db-news", "/usr/share/doc/man-db/NEWS.md.gz", "gfm"),
    ("postgresql-common", "/usr/share/doc/postgresql-common/README.md.gz", "gfm"),
    ("leptonica-notes", "/usr/share/doc/libleptonica-dev/version-notes.html", "html"),
    ("mime-info-spec", "/usr/share/doc/shared-mime-info/shared-mime-info-spec.html/x34.html", "html"),
    ("exiftool-gps", "/usr/share/doc/libimage-exiftool-perl/html/TagNames/GPS.html", "html"),
    ("exiftool-exif", "/usr/share/doc/libimage-exiftool-perl/html/TagNames/EXIF.html", "html"),
    ("man-tar", "/usr/share/man/man1/tar.1.gz", "man"),
    ("man-find", "/usr/share/man/man1/find.1.gz", "man"),
    ("man-ls", "/usr/share/man/man1/ls.1.gz", "man"),
]

ROUTES = [  # (route, folder, extension, pandoc's reader or None)
    ("pandoc DOCX", "pandoc-docx", "docx", "docx"),
    ("pandoc ODT", "pandoc-odt", "odt", "odt"),
    ("pandoc RTF", "pandoc-rtf", "rtf", "rtf"),
    ("LO DOCX", "lo-docx", "docx", "docx"),
    ("LO ODT", "lo-odt", "odt", "odt"),
    ("LO RTF", "lo-rtf", "rtf", "rtf"),
    ("LO DOC", "lo-doc", "doc", None),
    ("LO PDF", "lo-pdf", "pdf", None),
    ("TXT", "txt", "txt", None),
    ("HTML", "html", "html", "html"),
]

BULLETS = set("•◦▪▫●○■□·")
BLOCKS = {"p", "li", "div", "pre", "br", "h1", "h2", "h3", "h4", "h5", "h6", "blockquote", "dt", "dd", "tr", "ul",
          "ol", "hr", "section", "table"}


def run(command, **options):
    return subprocess.run(command, check=True, capture_output=True, **options)


def read_source(path):
    data = gzip.open(path).read() if path.endswith(".gz") else open(path, "rb").read()
    return data.decode("utf-8", "replace")


class Visible(html.parser.HTMLParser):
    """What a browser shows of an HTML page: its words, its innermost table cells (as lists of
    lines), its list items and footnotes, and its lone-bullet blocks."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.words = []
        self.cells = []           # each a list of lines (strings)
        self.cell_stack = []      # open cells: lists of lines
        self.skip = 0
        self.items = 0
        self.notes = 0
        self.in_notes = 0         # depth inside a footnotes section
        self.block = []           # text of the current block, for lone bullets
        self.lone_bullets = 0

    def end_block(self):
        text = "".join(self.block).strip()
        if text and all(c in BULLETS or c.isspace() for c in text):
            self.lone_bullets += 1
        self.block = []

    def handle_starttag(self, tag, attrs):
        attributes = dict(attrs)
        if tag in ("script", "style", "head", "title"):
            self.skip += 1
        if tag in BLOCKS:
            self.end_block()
            if self.cell_stack and self.cell_stack[-1] is not None and self.cell_stack[-1][-1].strip():
                self.cell_stack[-1].append("")
        classes = (attributes.get("class") or "") + " " + (attributes.get("id") or "")
        if tag in ("section", "div", "ol", "aside") and ("footnotes" in classes or self.in_notes):
            self.in_notes += 1
        if tag == "li":
            if self.in_notes:
                self.notes += 1
            else:
                self.items += 1
        if tag in ("td", "th"):
            self.cell_stack.append([""])
        if tag == "table" and self.cell_stack:
            self.cell_stack.append(None)  # a nested table: its cells are cells of their own

    def handle_endtag(self, tag):
        if tag in ("script", "style", "head", "title") and self.skip:
            self.skip -= 1
        if tag in BLOCKS:
            self.end_block()
            if self.cell_stack and self.cell_stack[-1] is not None and self.cell_stack[-1][-1].strip():
                self.cell_stack[-1].append("")
        if tag in ("section", "div", "ol", "aside") and self.in_notes:
            self.in_notes -= 1
        if tag in ("td", "th") and self.cell_stack and self.cell_stack[-1] is not None:
            lines = [" ".join(line.split()) for line in self.cell_stack.pop()]
            lines = [line for line in lines if line]
            if lines:
                self.cells.append(lines)
        if tag == "table" and self.cell_stack and self.cell_stack[-1] is None:
            self.cell_stack.pop()

    def handle_startendtag(self, tag, attrs):
        self.handle_starttag(tag, attrs)
        if tag not in ("td", "th", "table"):
            self.handle_endtag(tag)

    def handle_data(self, data):
        if self.skip:
            return
        self.words += re.findall(r"\w+", data.lower())
        self.block.append(data)
        if self.cell_stack and self.cell_stack[-1] is not None:
            self.cell_stack[-1][-1] += data

    def close(self):
        super().close()
        self.end_block()


def visible(page):
    parser = Visible()
    parser.feed(page)
    parser.close()
    return parser


class HeldText:
    """What an ODT holds: the words of its body (notes included), and each table cell's own words
    (those of a table nested in it left to that table's cells, those of a note to the notes)."""

    def __init__(self, odt):
        root = xml.etree.ElementTree.fromstring(zipfile.ZipFile(odt).read("content.xml"))
        self.text = []
        self.cell_texts = []
        self.walk(root, None)
        self.words = re.findall(r"\w+", "".join(self.text).lower())
        self.cells = [key for key in (tuple(re.findall(r"\w+", "".join(cell).lower())) for cell in self.cell_texts) if key]

    def walk(self, element, cell):
        tag = element.tag.rsplit("}", 1)[-1]
        if tag == "table-cell":
            cell = []
        elif tag in ("table", "note-body"):
            cell = None  # a nested table's text belongs to its own cells, a note's to the notes
        if tag in ("s", "tab", "line-break"):
            self.put(" ", cell)
        self.put(element.text, cell)
        for child in element:
            self.walk(child, cell)
            self.put(child.tail, cell)
        if tag in ("p", "h", "table-cell"):
            self.put("\n", cell)
        if tag == "table-cell":
            self.cell_texts.append(cell)

    def put(self, text, cell):
        if text:
            self.text.append(text)
            if cell is not None:
                cell.append(text)


def held_reference(reference, read, written):
    """`reference` without what LibreOffice dropped (see the module's notes): the words and cells
    that the ODT it read (`read`) holds more often than the ODT it wrote (`written`)."""
    dropped_words = collections.Counter(read.words) - collections.Counter(written.words)
    dropped_cells = collections.Counter(read.cells) - collections.Counter(written.cells)
    words = []
    for word in reference.words:
        if dropped_words[word] > 0:
            dropped_words[word] -= 1
        else:
            words.append(word)
    cells = []
    for cell in reference.cells:
        key = words_of(cell)
        if dropped_cells[key] > 0:
            dropped_cells[key] -= 1
        else:
            cells.append(cell)
    limited = Visible()
    limited.words, limited.cells = words, cells
    limited.items, limited.notes, limited.lone_bullets = reference.items, reference.notes, reference.lone_bullets
    return limited


def words_of(lines):
    return tuple(re.findall(r"\w+", " ".join(lines).lower()))


def cells_kept(source_cells, output_cells):
    """Source cells (each as its words) found apart in the output: as one output cell's lines or
    a run of them, a line also split at " | " (the parts of a row of a nested table)."""
    found = collections.Counter()
    for cell in output_cells:
        parts = []
        for line in cell:
            parts += [part for part in line.split(" | ") if part.strip()]
        for start in range(len(parts)):
            for end in range(start + 1, min(len(parts), start + 40) + 1):
                found[words_of(parts[start:end])] += 1
    kept = 0
    for cell in source_cells:
        key = words_of(cell)
        if not key:
            continue
        if found[key] > 0:
            found[key] -= 1
            kept += 1
    total = sum(1 for cell in source_cells if words_of(cell))
    return kept, total


def recall(reference, output):
    have = collections.Counter(output)
    want = collections.Counter(reference)
    return sum(min(count, have[word]) for word, count in want.items()), sum(want.values())


def render(markdown_file):
    return run(["cmark-gfm", "--unsafe", "-e", "table", "-e", "footnotes", "-e", "strikethrough", "-e", "autolink",
                markdown_file]).stdout.decode("utf-8", "replace")


def make_inputs(work):
    """Every source in every kind; returns the names made."""
    for folder in ["source"] + [route[1] for route in ROUTES]:
        os.makedirs(os.path.join(work, folder), exist_ok=True)
    names = []
    for name, path, kind in SOURCES:
        if not os.path.exists(path):
            print(f"skipped (not installed): {path}")
            continue
        text = read_source(path)
        source = os.path.join(work, "source", name + (".md" if kind == "gfm" else "." + kind))
        open(source, "w").write(text)
        page = os.path.join(work, "source", name + ".page.html")
        if kind == "html":
            shutil.copy(source, page)
            reader = "html"
        else:
            reader = "gfm" if kind == "gfm" else "man"
            run(["pandoc", "-s", "--metadata", "title=" + name, "-f", reader, source, "-o", page])
        shutil.copy(page, os.path.join(work, "html", name + ".html"))
        for extension in ("docx", "odt", "rtf"):
            run(["pandoc", "-s", "-f", reader, source, "-o", os.path.join(work, "pandoc-" + extension, f"{name}.{extension}")])
        # Unbounded columns: a wrapped grid table would split words across its lines.
        run(["pandoc", "-f", reader, "-t", "plain", "--columns=100000", source, "-o", os.path.join(work, "txt", name + ".txt")])
        names.append(name)
    profile = "file://" + os.path.join(work, "lo-profile")
    odts = [os.path.join(work, "pandoc-odt", name + ".odt") for name in names]
    for extension, target in (("docx", "docx:MS Word 2007 XML"), ("odt", "odt"), ("rtf", "rtf:Rich Text Format"),
                              ("doc", "doc:MS Word 97"), ("pdf", "pdf:writer_pdf_Export")):
        run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target, "--outdir",
             os.path.join(work, "lo-" + extension)] + odts, timeout=3600)
    return names


def main():
    quarrix = os.path.abspath(sys.argv[1])
    work = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="quarrix-real-documents-")
    for tool in ("pandoc", "soffice", "cmark-gfm"):
        if not shutil.which(tool):
            sys.exit(f"needs {tool} (apt-get install pandoc libreoffice-writer cmark-gfm)")
    # A folder that already holds the inputs (from an earlier run) is scored again as it stands.
    if os.path.isdir(os.path.join(work, "lo-pdf")):
        names = [name for name, _, _ in SOURCES if os.path.exists(os.path.join(work, "html", name + ".html"))]
    else:
        names = make_inputs(work)
    # The title block pandoc adds to a standalone page is not the document's own text.
    references = {name: visible(re.sub(r'<header id="title-block-header">.*?</header>', "",
                                       open(os.path.join(work, "source", name + ".page.html"), errors="replace").read(),
                                       flags=re.S))
                  for name in names}
    # LibreOffice writes every one of its formats from the document it read: its own ODT, beside
    # pandoc's that it read, tells what it dropped.
    libreoffice_references = {}
    for name in names:
        read, written = (os.path.join(work, folder, name + ".odt") for folder in ("pandoc-odt", "lo-odt"))
        if os.path.exists(read) and os.path.exists(written):
            libreoffice_references[name] = held_reference(references[name], HeldText(read), HeldText(written))
            dropped = len(references[name].words) - len(libreoffice_references[name].words)
            if dropped:
                print(f"    LibreOffice dropped {dropped} of {len(references[name].words)} words of {name}", file=sys.stderr)

    # What each LibreOffice PDF holds, as poppler reads its text layer: a word cut at the edge of
    # a table cell is two words there.
    pdf_references = {}
    if shutil.which("pdftotext"):
        for name in names:
            pdf = os.path.join(work, "lo-pdf", name + ".pdf")
            if not os.path.exists(pdf) or name not in libreoffice_references:
                continue
            text = subprocess.run(["pdftotext", "-raw", "-enc", "UTF-8", pdf, "-"], capture_output=True).stdout
            lines = [re.findall(r"\w+", line.lower()) for line in text.decode("utf-8", "replace").splitlines()]
            holds = collections.Counter(word for line in lines for word in line)
            # A cut word: the last word of a line, run on by the first words of the lines under it
            # (a word may be cut more than once; a piece that fills its line passes the run on).
            cut_words = collections.Counter()
            for at, line in enumerate(lines):
                if not line:
                    continue
                joined = line[-1]
                for below in lines[at + 1: at + 4]:
                    if not below:
                        break
                    joined += below[0]
                    cut_words[joined] += 1
                    if len(below) > 1:
                        break
            source = libreoffice_references[name]
            as_held = Visible()
            # Taken out: each time the PDF holds a source word only as pieces on successive lines.
            as_held.words = []
            for word in source.words:
                if holds[word] > 0:
                    holds[word] -= 1
                elif cut_words[word] > 0:
                    cut_words[word] -= 1
                    continue
                as_held.words.append(word)
            as_held.cells, as_held.items, as_held.notes = source.cells, source.items, source.notes
            as_held.lone_bullets = source.lone_bullets
            pdf_references[name] = as_held
            cut = len(source.words) - len(as_held.words)
            if cut:
                print(f"    the LibreOffice PDF of {name} holds {cut} of its {len(source.words)} words only cut", file=sys.stderr)

    header = f"{'route':12} {'tool':9} {'recall':>7} {'cells':>12} {'notes':>9} {'items':>11} {'lone •':>6}"
    print(header)
    print("-" * len(header))
    for route, folder, extension, reader in ROUTES + [("LO PDF whole", "lo-pdf", "pdf", None)]:
        directory = os.path.join(work, folder)
        inputs = [os.path.join(directory, f"{name}.{extension}") for name in names]
        inputs = [path for path in inputs if os.path.exists(path)]
        for old in os.listdir(directory):
            if old.endswith(".md"):
                os.remove(os.path.join(directory, old))
        subprocess.run([quarrix, "--cli", "markdown"] + inputs, capture_output=True, timeout=3600)
        tools = [("quarrix", lambda path: path[: -len(extension)] + "md")]
        if reader:
            def by_pandoc(path, reader=reader):
                out = path[: -len(extension)] + "pandoc.gfm"
                subprocess.run(["pandoc", "-f", reader, "-t", "gfm", path, "-o", out], capture_output=True)
                return out
            tools.append(("pandoc", by_pandoc))
        if extension == "pdf" and shutil.which("pdftotext"):
            # Text only, no structure: its recall says what reading the text layer alone keeps.
            def by_pdftotext(path):
                out = path[: -len(extension)] + "pdftotext.txt"
                subprocess.run(["pdftotext", "-layout", "-enc", "UTF-8", path, out], capture_output=True)
                return out
            tools.append(("pdftotext", by_pdftotext))
        for tool, convert in tools:
            totals = collections.Counter()
            missing = []
            for path in inputs:
                name = os.path.basename(path)[: -len(extension) - 1]
                out = convert(path)
                if not os.path.exists(out):
                    missing.append(name)
                    continue
                if tool == "pdftotext":
                    shown = Visible()
                    shown.words = re.findall(r"\w+", open(out, errors="replace").read().lower())
                else:
                    shown = visible(render(out))
                reference = references[name]
                if folder.startswith("lo-"):
                    reference = libreoffice_references.get(name, reference)
                if folder == "lo-pdf" and route != "LO PDF whole":
                    reference = pdf_references.get(name, reference)
                found, wanted = recall(reference.words, shown.words)
                kept, cells = cells_kept(reference.cells, shown.cells)
                totals.update(found=found, wanted=wanted, kept=kept, cells=cells,
                              notes=min(shown.notes, reference.notes), wanted_notes=reference.notes,
                              items=min(shown.items, reference.items), wanted_items=reference.items,
                              lone=shown.lone_bullets)
                if tool == "quarrix" and wanted and found / wanted < 0.999:
                    totals["below"] += 1
                    print(f"    {route}: {name} recall {100 * found / wanted:.2f} %", file=sys.stderr)
            share = lambda a, b: f"{a / b:.3f}" if b else "-"
            structure = (f"{share(totals['kept'], totals['cells']):>5} ({totals['cells']:4}) "
                         f"{totals['notes']:4}/{totals['wanted_notes']:<4} {totals['items']:5}/{totals['wanted_items']:<5} "
                         f"{totals['lone']:6}") if tool != "pdftotext" else f"{'-':>5} {'':6} {'-':>9} {'-':>11} {'-':>6}"
            print(f"{route:12} {tool:9} {100 * totals['found'] / max(totals['wanted'], 1):6.2f}% {structure}"
                  + (f"  (no output: {', '.join(missing)})" if missing else ""))
    print(f"outputs kept in {work}")


if __name__ == "__main__":
    main()
