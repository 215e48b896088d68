#!/usr/bin/env python3
"""Writes a large Word document the way Word writes one: paragraphs of several runs with revision
ids, fonts and sizes, headings, bulleted and numbered lists, links, tables and code, so that its
word/document.xml holds the given number of megabytes. Deterministic, so runs compare. Table
cells hold paragraphs only, unless --lists-in-cells: then some hold a list item too (which
versions before data tables kept their rows wrote as loose paragraphs, so their Markdown differs).

  python3 make_large_docx.py OUT.docx MEGABYTES [SEED] [--lists-in-cells]
"""
import random
import sys
import zipfile

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
LISTS_IN_CELLS = False
WORDS = ("alpha beta gamma delta quarrix file output folder image markdown table list heading code link "
         "render batch convert text value report option default module directive server request").split()


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def rsid(rng):
    return "%08X" % rng.randrange(1 << 32)


def run(rng, text, bold=False, italic=False, mono=False):
    properties = '<w:rFonts w:ascii="%s" w:hAnsi="%s"/>' % (("Courier New",) * 2 if mono else ("Calibri",) * 2)
    properties += ("<w:b/><w:bCs/>" if bold else "") + ("<w:i/><w:iCs/>" if italic else "")
    properties += '<w:sz w:val="22"/><w:szCs w:val="22"/><w:lang w:val="en-GB"/>'
    return ('<w:r w:rsidRPr="%s"><w:rPr>%s</w:rPr><w:t xml:space="preserve">%s</w:t></w:r>'
            % (rsid(rng), properties, text))


def paragraph(rng, body, style=None, numbering=None):
    properties = ""
    if style:
        properties += '<w:pStyle w:val="%s"/>' % style
    if numbering:
        properties += '<w:numPr><w:ilvl w:val="%d"/><w:numId w:val="%d"/></w:numPr>' % numbering
    properties += '<w:spacing w:after="120" w:line="276" w:lineRule="auto"/><w:rPr><w:lang w:val="en-GB"/></w:rPr>'
    return ('<w:p w:rsidR="%s" w:rsidRDefault="%s" w:rsidP="%s"><w:pPr>%s</w:pPr>%s</w:p>'
            % (rsid(rng), rsid(rng), rsid(rng), properties, body))


def prose(rng, links):
    parts = [run(rng, words(rng, rng.randint(8, 20)) + " ")]
    for _ in range(rng.randint(1, 4)):
        kind = rng.random()
        if kind < 0.3:
            parts.append(run(rng, words(rng, 2), bold=True))
        elif kind < 0.5:
            parts.append(run(rng, words(rng, 2), italic=True))
        elif kind < 0.7:
            parts.append(run(rng, rng.choice(WORDS) + "()", mono=True))
        else:
            links.append("https://example.com/%s/%d" % (rng.choice(WORDS), len(links)))
            parts.append('<w:hyperlink r:id="rIdLink%d" w:history="1">%s</w:hyperlink>'
                         % (len(links), run(rng, words(rng, 2))))
        parts.append(run(rng, " " + words(rng, rng.randint(6, 16)) + " "))
    return "".join(parts)


def cell(rng, content, width):
    return ('<w:tc><w:tcPr><w:tcW w:w="%d" w:type="dxa"/></w:tcPr>%s</w:tc>' % (width, content))


def section(rng, index, links):
    out = [paragraph(rng, run(rng, "Section %d %s" % (index, words(rng, 3))), "Heading1")]
    for _ in range(3):
        out.append(paragraph(rng, prose(rng, links)))
    out.append(paragraph(rng, run(rng, words(rng, 4)), "Heading2"))
    for item in range(4):
        out.append(paragraph(rng, run(rng, words(rng, rng.randint(4, 12))), "ListParagraph", (0, 1 + item % 2)))
    rows = ['<w:tr w:rsidR="%s">%s</w:tr>' % (rsid(rng), "".join(
        cell(rng, paragraph(rng, run(rng, text)), 3000) for text in ("Name", "Default", "Description")))]
    for _ in range(rng.randint(3, 8)):
        description = paragraph(rng, prose(rng, links))
        if rng.random() < 0.3 and LISTS_IN_CELLS:
            description += paragraph(rng, run(rng, words(rng, 3), bold=True), "ListParagraph", (0, 1))
        rows.append('<w:tr w:rsidR="%s">%s</w:tr>' % (rsid(rng), cell(rng, paragraph(rng, run(rng, rng.choice(WORDS))), 3000) +
                                                       cell(rng, paragraph(rng, run(rng, str(rng.randint(0, 999)))), 3000) +
                                                       cell(rng, description, 3000)))
    out.append('<w:tbl><w:tblPr><w:tblStyle w:val="TableGrid"/><w:tblW w:w="9000" w:type="dxa"/></w:tblPr>'
               '<w:tblGrid><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/></w:tblGrid>%s</w:tbl>'
               % "".join(rows))
    for line in range(rng.randint(2, 5)):
        out.append(paragraph(rng, run(rng, "    " * (line % 2) + "%s = %s(%d);" % (rng.choice(WORDS), rng.choice(WORDS), line),
                                      mono=True), "SourceCode"))
    return "".join(out)


def main():
    global LISTS_IN_CELLS
    LISTS_IN_CELLS = "--lists-in-cells" in sys.argv
    arguments = [argument for argument in sys.argv[1:] if not argument.startswith("--")]
    target, megabytes = arguments[0], float(arguments[1])
    rng = random.Random(int(arguments[2]) if len(arguments) > 2 else 7)
    links = []
    body = []
    size = 0
    index = 1
    while size < megabytes * 1_000_000:
        chunk = section(rng, index, links)
        body.append(chunk)
        size += len(chunk.encode("utf-8"))
        index += 1
    document = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="%s" xmlns:r="%s"><w:body>%s'
                '<w:sectPr><w:pgSz w:w="11906" w:h="16838"/></w:sectPr></w:body></w:document>' % (W, R, "".join(body)))
    styles = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:styles xmlns:w="%s">'
              '<w:docDefaults><w:rPrDefault><w:rPr><w:sz w:val="22"/></w:rPr></w:rPrDefault></w:docDefaults>'
              '<w:style w:type="paragraph" w:styleId="Heading1"><w:name w:val="heading 1"/><w:pPr><w:outlineLvl w:val="0"/></w:pPr></w:style>'
              '<w:style w:type="paragraph" w:styleId="Heading2"><w:name w:val="heading 2"/><w:pPr><w:outlineLvl w:val="1"/></w:pPr></w:style>'
              '<w:style w:type="paragraph" w:styleId="ListParagraph"><w:name w:val="List Paragraph"/></w:style>'
              '<w:style w:type="paragraph" w:styleId="SourceCode"><w:name w:val="Source Code"/></w:style></w:styles>' % W)
    numbering = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:numbering xmlns:w="%s">'
                 '<w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="0"><w:numFmt w:val="bullet"/></w:lvl></w:abstractNum>'
                 '<w:abstractNum w:abstractNumId="1"><w:lvl w:ilvl="0"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum>'
                 '<w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num><w:num w:numId="2"><w:abstractNumId w:val="1"/></w:num>'
                 '</w:numbering>' % W)
    relationships = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                     '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">%s</Relationships>'
                     % "".join('<Relationship Id="rIdLink%d" Type="%s/hyperlink" Target="%s" TargetMode="External"/>'
                               % (number + 1, R, link) for number, link in enumerate(links)))
    types = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
             '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
             '<Default Extension="xml" ContentType="application/xml"/>'
             '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
             '<Override PartName="/word/document.xml" '
             'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>')
    package_relationships = ('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n'
                             '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
                             '<Relationship Id="rId1" Type="%s/officeDocument" Target="word/document.xml"/></Relationships>' % R)
    with zipfile.ZipFile(target, "w", zipfile.ZIP_DEFLATED) as package:
        package.writestr("[Content_Types].xml", types)
        package.writestr("_rels/.rels", package_relationships)
        package.writestr("word/document.xml", document)
        package.writestr("word/styles.xml", styles)
        package.writestr("word/numbering.xml", numbering)
        package.writestr("word/_rels/document.xml.rels", relationships)


if __name__ == "__main__":
    main()
