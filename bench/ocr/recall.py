#!/usr/bin/env python3
# Word recall of recognised text against the known words: the share of known words (counted with
# repeats) that the output holds, punctuation and letter case ignored.
#   recall.py KNOWN_WORDS_FILE... -- OUTPUT_TEXT_FILE...
import collections
import re
import sys

split = sys.argv.index("--")
def words(paths):
    text = " ".join(open(p, encoding="utf-8", errors="replace").read() for p in paths)
    return collections.Counter(re.findall(r"[a-z0-9]+", text.lower()))
known, found = words(sys.argv[1:split]), words(sys.argv[split + 1:])
hits = sum(min(count, found[word]) for word, count in known.items())
print(f"{100 * hits / max(1, sum(known.values())):.2f}")
