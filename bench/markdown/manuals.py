#!/usr/bin/env python3
"""Real HTML manuals to Markdown, Quarrix beside pandoc, scored on what a reader of the Markdown sees.

Debian's own HTML manuals (git, sqlite, valgrind, libxslt, libvorbis, expat, the Apache HTTP
Server's in English and in Korean (EUC-KR), Python's; installed by manuals-setup.sh), none written
for Quarrix, are converted as they stand, and also as documents made
from them: pandoc writes DOCX and ODT, LibreOffice turns pandoc's DOCX into RTF and DOC. Every
Markdown text (Quarrix's, and pandoc -t gfm's where pandoc reads the kind) is rendered by cmark-gfm
with tables and compared with the manual as a browser shows it:

  words        visible words of the page found in the rendered Markdown (as a multiset)
  list items   items of the page whose own words stand as a rendered list item
  table cells  cells of the page's data tables whose words stand as one rendered cell (tables that
               only lay out the page, one column or cells holding headings or tables, are not
               counted; a cell's paragraphs, lists and code are its own)
  code kept    preformatted blocks of the page whose text stands inside one rendered code block
  links        links of the page (words and target) rendered as the same link
  headings     headings of the page whose words stand as a rendered heading

The documents are made from the pages, so their routes are scored against the pages too: what
pandoc or LibreOffice left out when writing them counts against both converters alike.

  bash bench/markdown/manuals-setup.sh
  python3 bench/markdown/manuals.py QUARRIX_BINARY [WORK_FOLDER] [--no-office]
"""
import collections
import glob
import html.parser
import os
import re
import shutil
import subprocess
import sys
import tempfile

PAGES = [
    "/usr/share/doc/git-doc/git.html",
    "/usr/share/doc/git-doc/gittutorial.html",
    "/usr/share/doc/git-doc/git-rebase.html",
    "/usr/share/doc/git-doc/git-config.html",
    "/usr/share/doc/git-doc/gitglossary.html",
    "/usr/share/doc/git-doc/user-manual.html",
    "/usr/share/doc/sqlite3/fileformat2.html",
    "/usr/share/doc/sqlite3/lang_select.html",
    "/usr/share/doc/sqlite3/faq.html",
    "/usr/share/doc/sqlite3/datatype3.html",
    "/usr/share/doc/sqlite3/pragma.html",
    "/usr/share/doc/valgrind/html/faq.html",
    "/usr/share/doc/valgrind/html/quick-start.html",
    "/usr/share/doc/valgrind/html/manual-core.html",
    "/usr/share/doc/valgrind/html/mc-manual.html",
    "/usr/share/doc/libxslt1-dev/html/tutorial/libxslttutorial.html",
    "/usr/share/doc/libxslt1-dev/html/index.html",
    "/usr/share/doc/libxslt1-dev/html/FAQ.html",
    "/usr/share/doc/libxslt1-dev/html/html/libxslt-transform.html",
    "/usr/share/doc/libvorbis-dev/html/programming.html",
    "/usr/share/doc/libvorbis-dev/html/v-comment.html",
    "/usr/share/doc/libvorbis-dev/html/vorbisfile/ov_open.html",
    "/usr/share/doc/libexpat1-dev/expat.html/reference.html",
    "/usr/share/doc/apache2-doc/manual/en/mod/mod_rewrite.html",
    "/usr/share/doc/apache2-doc/manual/en/mod/quickreference.html",
    "/usr/share/doc/apache2-doc/manual/en/developer/API.html",
    "/usr/share/doc/apache2-doc/manual/ko/bind.html",
    "/usr/share/doc/apache2-doc/manual/ko/mod/mod_alias.html",
    "/usr/share/doc/python3.11/html/library/argparse.html",
    "/usr/share/doc/python3.11/html/tutorial/datastructures.html",
]

SKIPPED = {"script", "style", "head", "title", "noscript", "template", "svg"}
HEADINGS = {"h1", "h2", "h3", "h4", "h5", "h6"}
LAYOUT = {"table"} | HEADINGS  # what a data table's cell never holds


def words(text):
    return tuple(re.findall(r"\w+", text.lower()))


class Page(html.parser.HTMLParser):
    """What a reader sees of an HTML page: its words, and the keys (words) of its list items,
    headings, data-table cells, code blocks and links."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.skip = 0
        self.words = []
        self.items, self.headings, self.cells, self.code, self.links = [], [], [], [], []
        self.open_items = []     # open list items: [list depth, own text, whether a block inside ended it]
        self.list_depth = 0
        self.heading = None
        self.tables = []         # open tables: {"cells": [...], "layout": bool, "columns": n, "row": n}
        self.cell = None
        self.pre = None
        self.open_links = []

    def handle_starttag(self, tag, attrs):
        if tag in SKIPPED:
            self.skip += 1
        if self.skip:
            return
        attributes = dict(attrs)
        if self.tables and tag in LAYOUT and self.cell is not None:
            self.tables[-1]["layout"] = True
        if tag in ("ul", "ol", "dl", "pre", "table") and self.open_items:
            self.open_items[-1][2] = True  # a block inside an item ends the item's own text
        if tag in ("ul", "ol"):
            self.list_depth += 1
        if tag == "li":
            self.close_items(self.list_depth)  # "</li>" is optional: the next item ends one
            self.open_items.append([self.list_depth, [], False])
        elif tag in HEADINGS:
            self.heading = []
        elif tag == "table":
            self.tables.append({"cells": [], "layout": False, "columns": 0, "row": 0})
        elif tag == "tr" and self.tables:
            self.tables[-1]["row"] = 0
        elif tag in ("td", "th") and self.tables:
            span = attributes.get("colspan") or "1"
            self.tables[-1]["row"] += int(span) if span.isdigit() else 1
            table = self.tables[-1]
            table["columns"] = max(table["columns"], table["row"])
            self.cell = []
        elif tag == "pre":
            self.pre = []
        elif tag == "a":
            href = attributes.get("href")
            self.open_links.append([href, []] if href else None)
        elif tag == "br" and self.pre is not None:
            self.pre.append("\n")

    def handle_endtag(self, tag):
        if tag in SKIPPED and self.skip:
            self.skip -= 1
            return
        if self.skip:
            return
        if tag in ("ul", "ol") and self.list_depth > 0:
            self.close_items(self.list_depth)
            self.list_depth -= 1
        if tag == "li":
            self.close_items(self.list_depth)
        elif tag in HEADINGS and self.heading is not None:
            key = words("".join(self.heading))
            if key:
                self.headings.append(key)
            self.heading = None
        elif tag in ("td", "th") and self.cell is not None and self.tables:
            key = words("".join(self.cell))
            if key:
                self.tables[-1]["cells"].append(key)
            self.cell = None
        elif tag == "table" and self.tables:
            table = self.tables.pop()
            if not table["layout"] and table["columns"] > 1:
                self.cells += table["cells"]
            if self.tables:
                self.tables[-1]["layout"] = True
        elif tag == "pre" and self.pre is not None:
            text = " ".join("".join(self.pre).split())
            if text:
                self.code.append(text)
            self.pre = None
        elif tag == "a" and self.open_links:
            link = self.open_links.pop()
            if link and words("".join(link[1])):
                self.links.append((words("".join(link[1])), link[0]))

    def close_items(self, depth):
        while self.open_items and self.open_items[-1][0] >= depth:
            key = words("".join(self.open_items.pop()[1]))
            if key:
                self.items.append(key)

    def handle_data(self, data):
        if self.skip:
            return
        self.words += words(data)
        for sink in (self.heading, self.cell, self.pre):
            if sink is not None:
                sink.append(data)
        if self.open_items and not self.open_items[-1][2]:
            self.open_items[-1][1].append(data)
        for link in self.open_links:
            if link:
                link[1].append(data)


def page_text(path):
    """A page's text in the character set its head declares, as a browser reads it."""
    data = open(path, "rb").read()
    declared = re.search(rb"<meta[^>]*charset=[\"']?([A-Za-z0-9_.:-]+)", data[:65536], re.IGNORECASE)
    charset = declared.group(1).decode("ascii").lower() if declared else "utf-8"
    charset = {"euc-kr": "cp949", "iso-8859-1": "cp1252", "latin1": "cp1252", "us-ascii": "cp1252"}.get(charset, charset)
    try:
        return data.decode(charset, errors="replace")
    except LookupError:
        return data.decode("utf-8", errors="replace")


def seen(page_html):
    page = Page()
    page.feed(page_html)
    page.close()
    page.close_items(0)
    return page


def kept(wanted, have):
    """How many of `wanted` (keys) appear in `have`, each found key used once."""
    available = collections.Counter(have)
    count = 0
    for key in wanted:
        if available[key] > 0:
            available[key] -= 1
            count += 1
    return count


def code_kept(wanted, have):
    blocks = " \x00 ".join(have)
    return sum(1 for text in wanted if text in blocks)


def link_key(target):
    """A link to another page by that page's name and place: LibreOffice rewrites relative links
    against the folders it read from and wrote to, as absolute file addresses or longer paths."""
    if not target or re.match(r"^(https?|ftp|mailto|javascript):|^#", target):
        return target.rstrip("/") if target else target
    page, _, place = target.partition("#")
    page = page[len("file://"):] if page.startswith("file://") else page
    return os.path.basename(page) + ("#" + place if place else "")


def score(source, output):
    return {
        "words": kept(source.words, output.words) / max(1, len(source.words)),
        "list items": kept(source.items, output.items) / max(1, len(source.items)),
        "table cells": kept(source.cells, output.cells) / max(1, len(source.cells)),
        "code kept": code_kept(source.code, output.code) / max(1, len(source.code)),
        "links": kept([(text, link_key(target)) for text, target in source.links],
                      [(text, link_key(target)) for text, target in output.links]) / max(1, len(source.links)),
        "headings": kept(source.headings, output.headings) / max(1, len(source.headings)),
    }, {"list items": len(source.items), "table cells": len(source.cells), "code kept": len(source.code),
        "links": len(source.links), "headings": len(source.headings), "words": len(source.words)}


class Rendered(Page):
    """The rendered Markdown read the same way, except that every table counts: a rendered table
    is what the reader sees as one."""

    def handle_endtag(self, tag):
        if tag == "table" and self.tables:
            self.tables[-1]["layout"] = False
            self.tables[-1]["columns"] = max(2, self.tables[-1]["columns"])
        super().handle_endtag(tag)


def render(markdown_file):
    # Raw HTML passes, as a viewer shows it: pandoc writes the tables GFM can't hold as HTML.
    html = subprocess.run(["cmark-gfm", "--unsafe", "-e", "table", "-e", "strikethrough", "-e", "autolink", markdown_file],
                          check=True, capture_output=True).stdout.decode("utf-8", "replace")
    page = Rendered()
    page.feed(html)
    page.close()
    page.close_items(0)
    return page


def convert_quarrix(quarrix, source, out_folder):
    folder = tempfile.mkdtemp(dir=out_folder)
    copy = os.path.join(folder, os.path.basename(source))
    shutil.copy(source, copy)
    subprocess.run([quarrix, "--cli", "markdown", copy], capture_output=True, timeout=600)
    produced = os.path.splitext(copy)[0] + ".md"
    return produced if os.path.exists(produced) else None


def convert_pandoc(reader, source, out_folder):
    target = os.path.join(out_folder, os.path.basename(source) + ".pandoc.md")
    result = subprocess.run(["pandoc", "-f", reader, "-t", "gfm", source, "-o", target], capture_output=True, timeout=600)
    return target if result.returncode == 0 else None


def main():
    arguments = [a for a in sys.argv[1:] if not a.startswith("--")]
    with_office = "--no-office" not in sys.argv
    quarrix = os.path.abspath(arguments[0])
    work = arguments[1] if len(arguments) > 1 else tempfile.mkdtemp(prefix="quarrix-manuals-")
    for tool in ["pandoc", "cmark-gfm"] + (["soffice"] if with_office else []):
        if not shutil.which(tool):
            sys.exit(f"needs {tool}: bash bench/markdown/manuals-setup.sh")
    folders = {name: os.path.join(work, name) for name in ("html", "docx", "odt", "rtf", "doc", "out")}
    for folder in folders.values():
        os.makedirs(folder, exist_ok=True)
    pages = {}
    for path in PAGES:
        if not os.path.exists(path):
            print(f"skipped (not installed): {path}")
            continue
        # The package's folder names the page: valgrind's and libxslt's pages both sit in "html".
        name = path.split("/")[4].replace("-dev", "").replace("-doc", "") + "-" + os.path.basename(path)
        if "/apache2-doc/manual/" in path:  # a page of one language's manual
            name = "apache2-" + path.split("/manual/")[1].split("/")[0] + "-" + os.path.basename(path)
        copy = os.path.join(folders["html"], name)
        shutil.copy(path, copy)
        pages[os.path.splitext(name)[0]] = seen(page_text(copy))
        stem = os.path.splitext(name)[0]
        for kind in ("docx", "odt"):
            target = os.path.join(folders[kind], stem + "." + kind)
            if not os.path.exists(target):
                # From the page's text: pandoc reads every page as UTF-8, whatever it declares.
                subprocess.run(["pandoc", "-f", "html", "-", "-o", target], capture_output=True,
                               input=page_text(copy).encode("utf-8"), cwd=os.path.dirname(path))
    if with_office:
        docxs = sorted(glob.glob(os.path.join(folders["docx"], "*.docx")))
        profile = "file://" + os.path.join(work, "lo-profile")
        for extension, target in (("rtf", "rtf:Rich Text Format"), ("doc", "doc:MS Word 97")):
            missing = [d for d in docxs if not os.path.exists(os.path.join(folders[extension], os.path.basename(d)[:-4] + extension))]
            if missing:
                subprocess.run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to", target,
                                "--outdir", folders[extension]] + missing, capture_output=True, timeout=3600)

    routes = [("HTML", "html", "html", "html"), ("DOCX", "docx", "docx", "docx"), ("ODT", "odt", "odt", "odt")]
    if with_office:
        routes += [("LO RTF", "rtf", "rtf", "rtf"), ("LO DOC", "doc", "doc", None)]
    metrics = ["words", "list items", "table cells", "code kept", "links", "headings"]
    table = []
    for route, folder, extension, reader in routes:
        for converter in ("Quarrix", "pandoc"):
            if converter == "pandoc" and reader is None:
                continue
            out_folder = os.path.join(folders["out"], f"{folder}-{converter.lower()}")
            os.makedirs(out_folder, exist_ok=True)
            kept_sum = collections.Counter()
            total_sum = collections.Counter()
            for stem, source in pages.items():
                input_file = os.path.join(folders[folder], stem + "." + extension)
                if not os.path.exists(input_file):
                    continue
                output = (convert_quarrix(quarrix, input_file, out_folder) if converter == "Quarrix"
                          else convert_pandoc(reader, input_file, out_folder))
                rendered = render(output) if output else Rendered()
                fractions, totals = score(source, rendered)
                for metric in metrics:
                    kept_sum[metric] += fractions[metric] * totals[metric]
                    total_sum[metric] += totals[metric]
                if converter == "Quarrix" and route == "HTML":
                    print(f"  {stem}: " + " · ".join(f"{m} {fractions[m] * 100:.0f} %" for m in metrics if totals[m]))
            table.append((f"{route}, {converter}", [kept_sum[m] / max(1, total_sum[m]) for m in metrics]))
    print()
    counts = {label: sum(len(getattr(page, field)) for page in pages.values())
              for label, field in (("list items", "items"), ("cells", "cells"), ("code blocks", "code"),
                                   ("links", "links"), ("headings", "headings"))}
    print(f"{len(pages)} manual pages · " + " · ".join(f"{label} {count}" for label, count in counts.items()))
    print()
    print("| route | " + " | ".join(metrics) + " |")
    print("|---" * (len(metrics) + 1) + "|")
    for route, values in table:
        print(f"| {route} | " + " | ".join(f"{v * 100:.1f} %" for v in values) + " |")
    print(f"\noutputs kept in {work}")


if __name__ == "__main__":
    main()
