#!/usr/bin/env bash
# corvel-cli search --context on the sample subset: the CSV is one table
# (a header row, then a record per hit carrying the stamp, RFC 4180) that
# Python's csv module reads, with a byte order mark only when asked; the
# JSON parses with json; both list the same hits with the same line ids and
# row numbers, each match is the term in one of its forms and says where in
# its text it lies, --no-title-hits keeps the body's hits only, and without
# --context the output keeps its old shape.
set -euo pipefail
cli=$1 data=$2
if [ ! -f "$data/Veltar.sdc" ]; then echo "no sample data at $data"; exit 0; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
"$cli" search --data "$data" --context 10 --format csv 明月 > "$dir/hits.csv"
"$cli" search --data "$data" --context 10 --format csv --bom 明月 > "$dir/hits-bom.csv"
"$cli" search --data "$data" --context 10 明月 > "$dir/hits.json"
"$cli" search --data "$data" 明月 > "$dir/plain.json"
"$cli" search --data "$data" --context 10 --no-title-hits 明月 > "$dir/body.json"
python3 - "$dir" <<'PY'
import csv, io, json, sys
d = sys.argv[1]
raw = open(f"{d}/hits.csv", "rb").read()
assert not raw.startswith(b"\xef\xbb\xbf")
assert open(f"{d}/hits-bom.csv", "rb").read() == b"\xef\xbb\xbf" + raw
assert raw.count(b"\n") == raw.count(b"\r\n"), "records end with CRLF"
rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
stamp_names = ["query", "term", "kind", "folding", "data", "scope"]
assert rows[0] == ["row", "line_id", "title", "author", "dynasty", "label", "left", "match", "right", "place"] + stamp_names, rows[0]
rows = rows[1:]
assert all(len(r) == len(stamp_names) + 10 for r in rows)
assert [r[0] for r in rows] == [str(n) for n in range(1, len(rows) + 1)]
assert {tuple(r[10:]) for r in rows} == {("明月", "明月", "full", rows[0][13], rows[0][14], "")}
j = json.load(open(f"{d}/hits.json", encoding="utf-8"))
plain = json.load(open(f"{d}/plain.json", encoding="utf-8"))
assert set(plain) == {"term", "texts", "hits", "results"}, plain.keys()
assert all(set(r) == {"line", "hits"} for r in plain["results"])
assert j["stamp"]["query"] == "明月" and j["stamp"]["kind"] == "full"
assert j["hits"] == plain["hits"] == len(rows), (j["hits"], plain["hits"], len(rows))
assert [r["row"] for r in j["results"]] == list(range(1, len(j["results"]) + 1))
flat = [(str(c["row"]), str(r["line_id"]), r["title"], r["author"], r["dynasty"], c["label"], c["left"], c["match"], c["right"],
         c["place"]) for r in j["results"] for c in r["contexts"]]
assert flat == [tuple(r[:10]) for r in rows]
assert [r["line_id"] for r in j["results"]] == [r["line"] for r in plain["results"]]
for r in j["results"]:
    assert len(r["contexts"]) == r["hits"]
stop = "\u2016"
for row in rows:
    assert row[7][0] == "明" and row[7][-1] == "月", row
    assert row[9] in ("title", "byline", "body"), row
    assert len(row[6].lstrip(stop)) <= 10 and len(row[8].rstrip(stop)) <= 10 and row[2], row
    # The left context of a body hit stops where the heading ends, a title
    # hit's right context where the body begins.
    assert stop not in row[6][1:] and stop not in row[8][:-1], row
assert any(r[9] == "title" for r in rows) and any(r[6].startswith(stop) for r in rows)
body = json.load(open(f"{d}/body.json", encoding="utf-8"))
kept = [c for r in body["results"] for c in r["contexts"]]
assert kept and all(c["place"] == "body" for c in kept)
assert len(kept) == sum(r[9] == "body" for r in rows), (len(kept), len(rows))
PY
for bad in "--context -1" "--context x" "--format csv" "--context 3 --format xml" "--kind title --context 3" \
           "--context 3 --bom" "--context 3 --format json --bom" "--no-title-hits"; do
  if "$cli" search --data "$data" $bad 明月 >/dev/null 2>&1; then echo "accepted: $bad"; exit 1; fi
done
echo ok
