#!/usr/bin/env bash
# corvel-cli search --kind query on the sample subset: the answer, the counts
# and the hits in context tell one story (each line's hits are its spans,
# the contexts are as many, each match spells its span with its terms where
# "terms" puts them), --explain's plan adds up, a scope narrows a choice as
# it narrows its phrases' searches, a damaged searchable-text store changes
# no answer, and a refused query exits 2 saying where.
set -euo pipefail
cli=$1 data=$2
if [ ! -f "$data/Veltar.sdc" ]; then echo "no sample data at $data"; exit 0; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
q='(明月 | 春風) LINES/2 (故鄉 | 楊柳 | 江)'
"$cli" search --data "$data" --kind query "$q" > "$dir/answer.json"
"$cli" search --data "$data" --kind query --count "$q" > "$dir/count.json"
"$cli" search --data "$data" --kind query --count --explain "$q" > "$dir/plan.json"
"$cli" search --data "$data" --kind query --context 6 "$q" > "$dir/context.json"
# In a scope: a choice of two phrases is what the two full-text searches in
# that scope find together.
"$cli" search --data "$data" --kind query --scope dynasty:唐 '明月 | 故鄉' > "$dir/scoped.json"
"$cli" search --data "$data" --scope dynasty:唐 '明月' > "$dir/scoped-a.json"
"$cli" search --data "$data" --scope dynasty:唐 '故鄉' > "$dir/scoped-b.json"
# The same folder with its store damaged in the middle: set aside, the
# lines then read from the texts.
mkdir "$dir/copy"
cp -r "$data"/. "$dir/copy/"
python3 - "$dir/copy/index/Veltar.stx" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, "rb").read())
b[len(b) // 2] ^= 0x5A
open(p, "wb").write(bytes(b))
PY
"$cli" search --data "$dir/copy" --kind query "$q" > "$dir/damaged.json"
set +e
"$cli" search --data "$data" --kind query '明月 NEAR/0 故鄉' > /dev/null 2> "$dir/refused.txt"
refused=$?
set -e
python3 - "$dir" "$refused" <<'PY'
import json, sys
d, refused = sys.argv[1], int(sys.argv[2])
a = json.load(open(f"{d}/answer.json", encoding="utf-8"))
c = json.load(open(f"{d}/count.json", encoding="utf-8"))
p = json.load(open(f"{d}/plan.json", encoding="utf-8"))
x = json.load(open(f"{d}/context.json", encoding="utf-8"))
assert a["query"] == "(明月 | 春風) LINES/2 (故鄉 | 楊柳 | 江)", a["query"]
assert a["texts"] == c["texts"] == len(a["results"]) > 0, (a["texts"], c["texts"])
assert a["hits"] == c["hits"] == sum(r["hits"] for r in a["results"])
assert all(r["hits"] == len(r["spans"]) for r in a["results"])
assert json.load(open(f"{d}/damaged.json", encoding="utf-8")) == a
steps = p["plan"]["steps"]
assert len(steps) >= 5 and p["plan"]["lines_from"], p["plan"]
assert p["plan"]["read_bytes"] == sum(s.get("read_bytes", 0) for s in steps)
assert x["hits"] == a["hits"] and x["stamp"]["kind"] == "query"
assert [r["line_id"] for r in x["results"]] == [r["line"] for r in a["results"]]
for r, spans in zip(x["results"], a["results"]):
    assert len(r["contexts"]) == r["hits"]
    for ctx in r["contexts"]:
        # A span begins with a term and ends with one; between them stand
        # the characters the terms are apart by.
        marks = ctx["terms"]
        assert marks and marks[0][0] == 0 and marks[-1][0] + marks[-1][1] == len(ctx["match"]), ctx
        assert all(n > 0 for o, n in marks) and all(a[0] + a[1] <= b[0] for a, b in zip(marks, marks[1:])), ctx
scoped = json.load(open(f"{d}/scoped.json", encoding="utf-8"))
together = {}
for part in ("a", "b"):
    for r in json.load(open(f"{d}/scoped-{part}.json", encoding="utf-8"))["results"]:
        together[r["line"]] = together.get(r["line"], 0) + r["hits"]
assert scoped["scope"] == "唐" and scoped["scope_lines"] > 0, scoped.get("scope")
assert {r["line"]: r["hits"] for r in scoped["results"]} == together, (len(scoped["results"]), len(together))
err = open(f"{d}/refused.txt", encoding="utf-8").read()
assert refused == 2 and "character 4" in err and "NEAR/0" in err, (refused, err)
PY
echo ok
