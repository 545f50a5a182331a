#!/usr/bin/env bash
# corvel-cli search --context on the sample subset: the CSV (after its "#"
# stamp lines) parses with Python's csv module, the JSON with json; both
# list the same hits, each match is the term in one of its forms, and
# without --context the output keeps its old shape.
set -euo pipefail
cli=$1 data=$2
if [ ! -f "$data/Veltar.sdc" ]; then echo "no sample data at $data"; exit 0; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$cli" search --data "$data" --context 10 --format csv 明月 > "$dir/hits.csv"
"$cli" search --data "$data" --context 10 明月 > "$dir/hits.json"
"$cli" search --data "$data" 明月 > "$dir/plain.json"
python3 - "$dir" <<'PY'
import csv, io, json, sys
d = sys.argv[1]
text = open(f"{d}/hits.csv", encoding="utf-8", newline="").read()
stamp = [l for l in text.splitlines() if l.startswith("#")]
names = [l[2:].split(":", 1)[0] for l in stamp]
assert names == ["query", "term", "kind", "folding", "data"], names
body = "".join(l for l in io.StringIO(text, newline="").readlines() if not l.startswith("#"))
rows = list(csv.reader(io.StringIO(body, newline="")))
assert rows[0] == ["line", "title", "author", "dynasty", "label", "left", "match", "right"], rows[0]
rows = rows[1:]
j = json.load(open(f"{d}/hits.json", encoding="utf-8"))
plain = json.load(open(f"{d}/plain.json", encoding="utf-8"))
assert set(plain) == {"term", "texts", "hits", "results"}, plain.keys()
assert all(set(r) == {"line", "hits"} for r in plain["results"])
assert j["stamp"]["query"] == "明月" and j["stamp"]["kind"] == "full"
assert j["hits"] == plain["hits"] == len(rows), (j["hits"], plain["hits"], len(rows))
flat = [(str(r["line"]), r["title"], r["author"], r["dynasty"], c["label"], c["left"], c["match"], c["right"])
        for r in j["results"] for c in r["contexts"]]
assert flat == [tuple(r) for r in rows]
for r in j["results"]:
    assert len(r["contexts"]) == r["hits"]
for row in rows:
    assert row[6][0] == "明" and row[6][-1] == "月", row
    assert len(row[5]) <= 10 and len(row[7]) <= 10 and row[1], row
PY
for bad in "--context -1" "--context x" "--format csv" "--context 3 --format xml" "--kind title --context 3"; do
  if "$cli" search --data "$data" $bad 明月 >/dev/null 2>&1; then echo "accepted: $bad"; exit 1; fi
done
echo ok
