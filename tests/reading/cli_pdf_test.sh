#!/usr/bin/env bash
# corvel-cli show --format pdf writes what the window's 導出 PDF writes; its
# text, as pdftotext reads it back, is the text shown (show --format text)
# character for character, on 帝京篇十首 (十, 首, 民, 子, 人, 日, 月, 金 share
# their glyphs with radicals in the usual CJK faces) and on 20 texts drawn
# at random with a seed from the clock (printed; give it as $3 to repeat).
# Characters beyond the BMP (the supplementary glyph font's) are drawn but
# Qt's PDF writer gives their glyphs no text: they are left out of the
# comparison and counted.
set -euo pipefail
cli=$1 data=$2 seed=${3:-$(date +%s)}
if [ ! -f "$data/Veltar.sdc" ]; then echo "no sample data at $data"; exit 0; fi
command -v pdftotext >/dev/null || { echo "pdftotext (poppler-utils) is needed"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
echo "seed $seed"
"$cli" dump "$data/Veltar.sdc" > "$dir/dump.json"
python3 - "$dir/dump.json" "$seed" > "$dir/lines" <<'PY'
import json, random, sys
lines = json.load(open(sys.argv[1]))["lines"]
texts = [i for i, l in enumerate(lines) if l.get("text_number", -1) >= 0]
first = next(i for i, l in enumerate(lines) if l["name"] == "帝京篇十首")
random.seed(int(sys.argv[2]))
print(first)
for i in random.sample(texts, 20): print(i)
PY
checked=0
while read -r line; do
  "$cli" show --data "$data" --line "$line" --format text > "$dir/shown.txt"
  "$cli" show --data "$data" --line "$line" --format pdf --out "$dir/part.pdf" 2>/dev/null
  pdftotext -enc UTF-8 "$dir/part.pdf" "$dir/read.txt"
  python3 - "$dir/shown.txt" "$dir/read.txt" "$line" <<'PY'
import sys
def letters(text, drop):
    return "".join(c for c in text if not c.isspace() and c not in drop)
def without_page_numbers(text):
    # Each page ends with its number (the document's own footer), then a
    # form feed.
    pages = text.split("\f")
    for n, page in enumerate(pages):
        rows = page.rstrip().split("\n")
        if rows and rows[-1].strip() == str(n + 1):
            pages[n] = "\n".join(rows[:-1])
    return "\n".join(pages)
text = open(sys.argv[1], encoding="utf-8").read()
beyond = {c for c in text if ord(c) > 0xFFFF}
if beyond:
    print(f"line {sys.argv[3]}: {len(beyond)} characters beyond the BMP left out")
shown = letters(text, {"\ufffc"} | beyond)  # a picture is no text in the PDF
read = letters(without_page_numbers(open(sys.argv[2], encoding="utf-8").read()), beyond)
if shown != read:
    radicals = sorted({hex(ord(c)) for c in read if 0x2E80 <= ord(c) <= 0x2FDF})
    at = next((i for i, (a, b) in enumerate(zip(shown, read)) if a != b), min(len(shown), len(read)))
    sys.exit(f"line {sys.argv[3]}: the PDF reads {read[at:at+12]!r} where the text has {shown[at:at+12]!r}"
             f" (radicals in the PDF: {radicals})")
PY
  checked=$((checked + 1))
done < "$dir/lines"
echo "$checked texts: the PDF's text is the text shown"
