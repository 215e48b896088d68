#!/usr/bin/env bash
# Writes the seed corpora of the word-processor fuzzers into FOLDER/rtf and FOLDER/xml: small
# documents with lists, tables, fields and styles, and the nestings a reader must bound.
#   bash convert/documents/markdown/word_fuzz_seeds.sh build-fuzz/word-seeds
set -euo pipefail
folder=${1:?usage: word_fuzz_seeds.sh FOLDER}
mkdir -p "$folder/rtf" "$folder/xml"

repeat() { local text=$1 count=$2 out=""; for ((i = 0; i < count; i++)); do out+=$text; done; printf '%s' "$out"; }

cat >"$folder/rtf/document.rtf" <<'RTF'
{\rtf1\ansi\ansicpg1252\deff0{\fonttbl{\f0\fswiss Helvetica;}{\f1\fmodern Courier;}}{\*\listtable{\list{\listlevel\levelnfc0}{\listlevel\levelnfc23}\listid5}}{\*\listoverridetable{\listoverride\listid5\ls1}}\pard\outlinelevel0\fs48 Title\par\pard\ls1\ilvl1{\listtext\u8226?\tab}item\par\pard{\pntext 1.\tab}{\*\pn\pnlvlbody\pndec}old\par\trowd\cellx100\pard\intbl A|\cell\row\pard{\field{\*\fldinst HYPERLINK "x"}{\fldrslt link}}\b b\i i\strike s\f1 c\'e9\u8364?\uc2\u-10179??\u-8704??\line\tab\~\bin3 abc\par}
RTF
printf '{\\rtf1 %sdeep' "$(repeat '{' 600)" >"$folder/rtf/deep.rtf"
printf '{\\rtf1 %s' "$(repeat '\u65? ' 300)" >"$folder/rtf/unicode.rtf"

w='xmlns:w="w" xmlns:r="r"'
printf '\001<w:document %s><w:body><w:p><w:pPr><w:pStyle w:val="H"/><w:numPr><w:ilvl w:val="1"/><w:numId w:val="1"/></w:numPr></w:pPr><w:hyperlink r:id="rId1"><w:r><w:rPr><w:b/><w:sz w:val="48"/></w:rPr><w:t>T</w:t></w:r></w:hyperlink><w:r><w:fldChar w:fldCharType="begin"/></w:r><w:r><w:instrText>HYPERLINK "u"</w:instrText></w:r><w:r><w:fldChar w:fldCharType="separate"/></w:r><w:r><w:t>f</w:t></w:r><w:r><w:fldChar w:fldCharType="end"/></w:r></w:p><w:tbl><w:tr><w:tc><w:tcPr><w:gridSpan w:val="2"/></w:tcPr><w:p><w:r><w:t>c</w:t></w:r></w:p></w:tc></w:tr></w:tbl></w:body></w:document>\000<w:styles %s><w:style w:styleId="H"><w:name w:val="heading 1"/><w:basedOn w:val="H"/></w:style></w:styles>\000<w:numbering %s><w:abstractNum w:abstractNumId="0"><w:lvl w:ilvl="1"><w:numFmt w:val="decimal"/></w:lvl></w:abstractNum><w:num w:numId="1"><w:abstractNumId w:val="0"/></w:num></w:numbering>\000<Relationships><Relationship Id="rId1" Target="http://x"/></Relationships>' "$w" "$w" "$w" >"$folder/xml/document.docx.bin"
printf '\000<office:document-content><office:automatic-styles><style:style style:name="T" style:parent-style-name="T"><style:text-properties fo:font-weight="bold" fo:font-size="24pt"/></style:style><text:list-style style:name="L"><text:list-level-style-number text:level="1" style:num-format="1"/></text:list-style></office:automatic-styles><office:body><office:text><text:h text:outline-level="2">H</text:h><text:list text:style-name="L"><text:list-item><text:p>i<text:s text:c="3"/><text:a xlink:href="h">a</text:a></text:p></text:list-item></text:list><table:table><table:table-row><table:table-cell table:number-columns-repeated="2"><text:p text:style-name="T">c</text:p></table:table-cell></table:table-row></table:table></office:text></office:body></office:document-content>' >"$folder/xml/document.odt.bin"
printf '\000%s' "$(repeat '<a>' 400)" >"$folder/xml/deep.odt.bin"
