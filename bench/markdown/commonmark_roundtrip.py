#!/usr/bin/env python3
"""The CommonMark round trip: each example's expected HTML goes to Markdown (Quarrix, and pandoc
-f html -t gfm for reference), cmark renders that Markdown back, and the two pages are compared as
parsed HTML with white space collapsed outside <pre>. Then each example's Markdown goes to plain
text (Quarrix, and pandoc -t plain for reference), which must keep every visible word and, outside
the raw-HTML sections, leave no Markdown markup.

    commonmark_roundtrip.py QUARRIX SPEC.TXT WORK_FOLDER FAILURES.TXT
"""
import collections
import concurrent.futures
import html
import html.parser
import os
import re
import subprocess
import sys
import urllib.parse

CATEGORIES = {
    "lists": {"List items", "Lists"},
    "code": {"Indented code blocks", "Fenced code blocks", "Code spans"},
    "links": {"Links", "Link reference definitions", "Autolinks"},
    "images": {"Images"},
    "entities": {"Entity and numeric character references"},
    "escapes": {"Backslash escapes"},
    "blockquotes": {"Block quotes"},
}
RAW_HTML_SECTIONS = {"HTML blocks", "Raw HTML"}
BLOCK_TAGS = {"p", "div", "pre", "blockquote", "ul", "ol", "li", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
              "table", "thead", "tbody", "tr", "td", "th", "body", "html", "head"}


def examples(spec_path):
    text = open(spec_path, encoding="utf-8").read()
    text = re.sub(r"(?m)^<!-- END TESTS -->(.|\n)*", "", text)
    section = ""
    number = 0
    pattern = r"(?m)^`{32} example\n([\s\S]*?)^\.\n([\s\S]*?)^`{32}$|^#{1,6} *(.*)$"
    for match in re.finditer(pattern, text):
        if match.group(3) is not None:
            section = match.group(3)
            continue
        number += 1
        # CommonMark's examples write tabs as "→".
        yield {"number": number, "section": section, "markdown": match.group(1).replace("→", "\t"),
               "html": match.group(2).replace("→", "\t")}


def attributes(attrs):
    """A tag's attributes, sorted, with link and image addresses as a browser reads them: cmark
    writes an address percent-encoded ("ö" as "%C3%B6", "\\" as "%5C") where the examples' raw
    HTML has it as typed, and the URL standard drops tabs and line feeds from an address, so
    neither difference changes where a link goes."""
    out = []
    for key, value in attrs:
        value = value or ""
        if key in ("href", "src"):
            value = urllib.parse.unquote(re.sub(r"[\t\n\r]", "", value))
        out.append((key, value))
    return tuple(sorted(out))


class Normalizer(html.parser.HTMLParser):
    """Tokens of an HTML page: tags with sorted attributes, and text with white space collapsed
    outside <pre> and dropped where it only separates blocks."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.tokens = []
        self.pre = 0

    def handle_starttag(self, tag, attrs):
        if tag == "pre":
            self.pre += 1
        self.tokens.append(("start", tag, attributes(attrs)))

    def handle_startendtag(self, tag, attrs):
        self.tokens.append(("start", tag, attributes(attrs)))

    def handle_endtag(self, tag):
        if tag == "pre":
            self.pre = max(0, self.pre - 1)
        self.tokens.append(("end", tag))

    def handle_data(self, data):
        if not self.pre:
            data = re.sub(r"\s+", " ", data)
        if self.tokens and self.tokens[-1][0] == "text":
            self.tokens[-1] = ("text", self.tokens[-1][1] + data, self.pre)
        else:
            self.tokens.append(("text", data, self.pre))

    def handle_comment(self, data):
        self.tokens.append(("comment", data))

    def handle_decl(self, decl):
        self.tokens.append(("decl", decl))

    def handle_pi(self, data):
        self.tokens.append(("pi", data))

    def result(self):
        out = []
        for index, token in enumerate(self.tokens):
            if token[0] != "text":
                out.append(token)
                continue
            text, pre = token[1], token[2]
            if not pre:
                before = self.tokens[index - 1] if index > 0 else None
                after = self.tokens[index + 1] if index + 1 < len(self.tokens) else None
                if before is None or (before[0] in ("start", "end") and before[1] in BLOCK_TAGS):
                    text = text.lstrip(" ")
                if after is None or (after[0] in ("start", "end") and after[1] in BLOCK_TAGS):
                    text = text.rstrip(" ")
                if not text:
                    continue
            out.append(("text", text))
        return out


def normalized(page):
    parser = Normalizer()
    parser.feed(page)
    parser.close()
    return parser.result()


class Visible(html.parser.HTMLParser):
    """The words a reader sees on a page (image descriptions included), and its link targets."""

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.text = []
        self.targets = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "img":
            self.text.append(" " + (attrs.get("alt") or "") + " ")
        if tag == "a" and attrs.get("href"):
            self.targets.append(attrs["href"])
        if tag in BLOCK_TAGS or tag == "br":
            self.text.append(" ")

    def handle_endtag(self, tag):
        # Plain text writes a link's target after its text, so adjacent links ("[foo][bar][baz]"
        # shows "foobaz" as one word) are separate words there.
        if tag in BLOCK_TAGS or tag == "a":
            self.text.append(" ")

    def handle_data(self, data):
        self.text.append(data)


def visible(page):
    parser = Visible()
    parser.feed(page)
    parser.close()
    return "".join(parser.text), parser.targets


def first_difference(expected, got):
    """The reason a page differs: its first token that is not the expected one."""
    def shown(token):
        if token is None:
            return "nothing"
        if token[0] == "text":
            return repr(token[1][:40])
        if token[0] == "start":
            return "<" + token[1] + "".join(f" {k}={v!r}" for k, v in token[2]) + ">"
        if token[0] == "end":
            return "</" + token[1] + ">"
        return token[0]
    for index in range(max(len(expected), len(got))):
        want = expected[index] if index < len(expected) else None
        have = got[index] if index < len(got) else None
        if want != have:
            return f"(expected {shown(want)}, got {shown(have)})"
    return ""


def words(text):
    return collections.Counter(re.findall(r"\w+", text))


MARKUP = "*_`#>[]<\\~=|"


def plain_text_faults(example, text):
    """Why a plain text fails: visible words it lost, and markup it kept."""
    seen, targets = visible(example["html"])
    reasons = []
    # Targets are written after their link's text, so their words count as seen too.
    missing = words(seen) - words(text)
    if missing:
        reasons.append("loses " + " ".join(sorted(missing)))
    if example["section"] not in RAW_HTML_SECTIONS:
        # Targets as written in the Markdown: the page holds them percent-encoded.
        allowed = collections.Counter(seen + " ".join(targets) + " ".join(urllib.parse.unquote(t) for t in targets))
        extra = [c for c in MARKUP if text.count(c) > allowed[c]]
        if extra:
            reasons.append("keeps markup " + "".join(extra))
    return reasons


def run(arguments, stdin=None):
    return subprocess.run(arguments, input=stdin, capture_output=True, text=True, timeout=60).stdout


def quarrix_batch(quarrix, folder, extension, texts, output_extension):
    """Converts every text in one run of the Markdown tool; returns the outputs by example number."""
    os.makedirs(folder, exist_ok=True)
    paths = []
    for number, text in texts.items():
        path = os.path.join(folder, f"example-{number:03}.{extension}")
        with open(path, "w", encoding="utf-8") as out:
            out.write(text)
        paths.append(path)
    subprocess.run([quarrix, "--cli", "markdown", *paths], capture_output=True, timeout=600)
    outputs = {}
    for number in texts:
        path = os.path.join(folder, f"example-{number:03}.{output_extension}")
        outputs[number] = open(path, encoding="utf-8").read() if os.path.exists(path) else ""
    return outputs


def main():
    quarrix, spec, work, failures_path = sys.argv[1:5]
    cases = list(examples(spec))
    ours = quarrix_batch(quarrix, os.path.join(work, "html"), "html", {c["number"]: c["html"] for c in cases}, "md")
    plain = quarrix_batch(quarrix, os.path.join(work, "markdown"), "md", {c["number"]: c["markdown"] for c in cases}, "txt")
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        theirs = dict(zip([c["number"] for c in cases],
                          pool.map(lambda c: run(["pandoc", "-f", "html", "-t", "gfm"], c["html"]), cases)))
        theirs_plain = dict(zip([c["number"] for c in cases],
                                pool.map(lambda c: run(["pandoc", "-f", "commonmark", "-t", "plain"], c["markdown"]), cases)))
        rendered = dict(zip([c["number"] for c in cases],
                            pool.map(lambda c: run(["cmark", "--unsafe"], ours[c["number"]]), cases)))
        rendered_theirs = dict(zip([c["number"] for c in cases],
                                   pool.map(lambda c: run(["cmark", "--unsafe"], theirs[c["number"]]), cases)))

    passed = collections.Counter()
    passed_theirs = collections.Counter()
    totals = collections.Counter()
    plain_faults = 0
    plain_faults_theirs = 0
    failures = []
    for case in cases:
        number = case["number"]
        expected = normalized(case["html"])
        groups = ["all"] + [name for name, sections in CATEGORIES.items() if case["section"] in sections]
        ok = normalized(rendered[number]) == expected
        ok_theirs = normalized(rendered_theirs[number]) == expected
        for group in groups:
            totals[group] += 1
            passed[group] += ok
            passed_theirs[group] += ok_theirs
        reasons = plain_text_faults(case, plain[number])
        plain_faults += bool(reasons)
        plain_faults_theirs += bool(plain_text_faults(case, theirs_plain[number]))
        if not ok:
            failures.append(f"{number:3} {case['section']}: round trip {first_difference(expected, normalized(rendered[number]))}"
                            f": {case['html']!r} -> {ours[number]!r} -> {rendered[number]!r}")
        for reason in reasons:
            failures.append(f"{number:3} {case['section']}: plain text {reason}: {case['markdown']!r} -> "
                            f"{plain[number]!r}")

    print(f"{'':12} {'Quarrix':>16} {'pandoc':>16}")
    for group in ["all", *CATEGORIES]:
        print(f"{group:12} {passed[group]:>4}/{totals[group]:<4} {100 * passed[group] / totals[group]:4.0f} % "
              f"{passed_theirs[group]:>4}/{totals[group]:<4} {100 * passed_theirs[group] / totals[group]:4.0f} %")
    print(f"plain text with lost words or kept markup: Quarrix {plain_faults}, pandoc -t plain {plain_faults_theirs}"
          f" (of {len(cases)})")
    with open(failures_path, "w", encoding="utf-8") as out:
        out.write("\n".join(failures) + ("\n" if failures else ""))


main()
