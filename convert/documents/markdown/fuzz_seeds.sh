#!/usr/bin/env bash
# Writes the seed corpus of markdown_html_fuzzer into the folder given: ordinary documents, and
# the shapes that once made a converter quadratic (deeply nested lists and tags, runs of unclosed
# brackets, long runs of blanks), so that the fuzzer starts next to them.
#   bash convert/documents/markdown/fuzz_seeds.sh build-fuzz/seeds
set -euo pipefail
folder=${1:?usage: fuzz_seeds.sh FOLDER}
mkdir -p "$folder"

repeat() { local text=$1 count=$2 out=""; for ((i = 0; i < count; i++)); do out+=$text; done; printf '%s' "$out"; }
seed() { printf '%s' "$2" >"$folder/$1"; }

seed document.md $'# Title ##\n\n> quoted **text**\n\n- [x] done\n- [ ] todo\n  * sub\n\n| A | B |\n|---|:-:|\n| 1 | 2 |\n\n```c\nint x;\n```\n\nSee [site](a.html "T"), ![logo](l.png), <https://x.org> and <b>tags</b>.\n\n---\n'
seed document.html $'<html><head><title>t</title></head><body><h2>T</h2><p>a <b>b</b> <a href="x">c</a> <img alt=\'i\' src=s.png></p><ul><li>1<ol><li>2</li></ol></li></ul><table><tr><th>A</th></tr><tr><td>1</td></tr></table><pre>  x</pre>&amp;&#233;&hellip;</body></html>\n'
seed document.txt $'Title\n\n• one\n2. two\n(c) three\niv) four\n12\tfive\n'

nested=""
for ((depth = 0; depth < 60; depth++)); do nested+="$(repeat '  ' "$depth")- item"$'\n'; done
seed nested-list.md "$nested"
seed nested-quotes.md "$(repeat '> - ' 500)x"
seed open-brackets.md "$(repeat '[' 1000)x$(repeat '](' 1000)"
seed open-links.md "$(repeat '[a](b' 600)"
seed open-images.md "$(repeat '![a](' 600)"
seed open-tags.md "$(repeat '<http://' 400)"
seed deep-indent.md "$(repeat ' ' 3000)- [x] x"
seed closing-hashes.md "# a$(repeat ' ' 3000)## b"
seed ampersands.md "$(repeat '&amp' 800)"
seed definitions.md "$(repeat $'[a\nb]:\n/u\n\'t\nu\'\n' 300)$(repeat '[a b][x] [a b] [c [a b]][] ' 200)"
seed open-title.md "[x]: /u '$(repeat $'a\n' 1000)"
seed code-and-autolinks.md "$(repeat '[`<a:' 500)$(repeat '](x)`>' 500)"
seed emphasis.md "$(repeat '**a ' 500)$(repeat 'a* ' 500)"
seed nested-tags.html "$(repeat '<ul><li><div><b>' 250)x"
seed unclosed-links.html "$(repeat '<a href=x>[' 300)$(repeat '](' 300)"
seed blank-attribute.html "<a href$(repeat ' ' 3000)=$(repeat ' ' 1000)'t'>x</a>"
seed less-thans.html "$(repeat '<' 3000)x"
seed comments.html "$(repeat '<!--' 1000)x"
