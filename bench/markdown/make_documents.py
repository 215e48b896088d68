#!/usr/bin/env python3
"""Writes the benchmark documents: a long HTML page (headings, paragraphs with inline styles and
links, nested lists, tables, code blocks, entities) and a long Markdown file of the same shapes.
Sizes are given in megabytes; the content is deterministic so runs compare."""
import random
import sys

WORDS = ("alpha beta gamma delta snake_case quarrix file output folder image markdown table "
         "list heading code link render batch convert text value report").split()


def words(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count))


def html_section(rng, index):
    parts = [f"<h2>Section {index}</h2>",
             f"<p>{words(rng, 30)} <b>{words(rng, 2)}</b> and <em>{words(rng, 2)}</em> with "
             f"<a href=\"https://example.com/{index}?a=1&amp;b=2\">a link</a> &mdash; "
             f"<code>{rng.choice(WORDS)}()</code> {words(rng, 20)}.</p>",
             "<ul>" + "".join(f"<li>{words(rng, 6)}</li>" for _ in range(4)) +
             "<li>nested<ol>" + "".join(f"<li>{words(rng, 4)}</li>" for _ in range(3)) + "</ol></li></ul>",
             "<table><tr><th>Name</th><th>Size</th><th>Kind</th></tr>" +
             "".join(f"<tr><td>{rng.choice(WORDS)}</td><td>{rng.randint(1, 9999)}</td><td>{rng.choice(WORDS)}</td></tr>"
                     for _ in range(5)) + "</table>",
             f"<pre><code>for x in range({index}):\n    print(x * 2)\n</code></pre>",
             f"<blockquote><p>{words(rng, 15)}</p></blockquote>"]
    return "\n".join(parts) + "\n"


def markdown_section(rng, index):
    rows = "\n".join(f"| {rng.choice(WORDS)} | {rng.randint(1, 9999)} | {rng.choice(WORDS)} |" for _ in range(5))
    return (f"## Section {index}\n\n"
            f"{words(rng, 30)} **{words(rng, 2)}** and *{words(rng, 2)}* with "
            f"[a link](https://example.com/{index} \"Title\") and `{rng.choice(WORDS)}()` {words(rng, 20)}.\n\n"
            + "".join(f"- {words(rng, 6)}\n" for _ in range(4))
            + "".join(f"  - [x] {words(rng, 4)}\n" for _ in range(2))
            + f"\n| Name | Size | Kind |\n|---|---|---|\n{rows}\n\n"
            + f"```python\nfor x in range({index}):\n    print(x * 2)\n```\n\n"
            + f"> {words(rng, 15)}\n\n---\n\n")


def write(path, header, footer, section, megabytes):
    rng = random.Random(7)
    limit = int(megabytes * 1024 * 1024)
    size = 0
    with open(path, "w", encoding="utf-8") as out:
        out.write(header)
        index = 1
        while size < limit:
            chunk = section(rng, index)
            out.write(chunk)
            size += len(chunk.encode("utf-8"))
            index += 1
        out.write(footer)


if __name__ == "__main__":
    folder = sys.argv[1]
    write(f"{folder}/page.html", "<!DOCTYPE html><html><head><title>Bench</title><style>p{}</style></head><body>\n",
          "</body></html>\n", html_section, float(sys.argv[2]) if len(sys.argv) > 2 else 5)
    write(f"{folder}/notes.md", "# Bench notes\n\n", "", markdown_section, float(sys.argv[3]) if len(sys.argv) > 3 else 2)
