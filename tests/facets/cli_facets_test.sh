#!/usr/bin/env bash
# corvel-cli search --facets and --scope on the sample subset: the CSV is
# one RFC 4180 table that Python's csv module reads, the JSON parses, both
# hold the same groups and numbers; every facet but the tune shares out the
# search's texts and hits at each level; rates are hits per million of the
# group's characters; the stamp names the scope; a scope that holds no text
# says so and finds nothing.
set -euo pipefail
cli=$1 data=$2
if [ ! -f "$data/Veltar.sdc" ]; then echo "no sample data at $data"; exit 0; fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export XDG_CACHE_HOME="$dir/cache"
all=dynasty,collection,author,form,tune
"$cli" search --data "$data" --facets $all --format csv 山 > "$dir/facets.csv"
"$cli" search --data "$data" --facets $all 山 > "$dir/facets.json"
"$cli" search --data "$data" --count 山 > "$dir/count.json"
"$cli" search --data "$data" --facets dynasty --scope dynasty:宋 --scope collection:全宋詩 山 > "$dir/scoped.json"
"$cli" search --data "$data" --count --scope dynasty:宋 --scope collection:全宋詩 山 > "$dir/scoped-count.json"
"$cli" search --data "$data" --count --scope collection:楚辭 --scope dynasty:元 山 > "$dir/empty.json" 2> "$dir/empty.err"
"$cli" search --data "$data" --kind author --facets dynasty 王 > "$dir/authors.json"
python3 - "$dir" <<'PY'
import csv, io, json, sys
d = sys.argv[1]
raw = open(f"{d}/facets.csv", "rb").read()
assert raw.count(b"\n") == raw.count(b"\r\n"), "records end with CRLF"
rows = list(csv.reader(io.StringIO(raw.decode("utf-8"), newline="")))
stamp = ["query", "term", "kind", "folding", "data", "scope"]
assert rows[0] == ["facet", "group", "detail", "path", "level", "texts", "hits", "characters", "per_million"] + stamp, rows[0]
j = json.load(open(f"{d}/facets.json"))
count = json.load(open(f"{d}/count.json"))
assert (j["texts"], j["hits"]) == (count["texts"], count["hits"]), (j["texts"], count)
assert j["rates"] is True and j["stamp"]["query"] == "山" and j["stamp"]["scope"] == ""
json_rows = [(f["facet"], g["path"], g["texts"], g["hits"], g["characters"], g["per_million"])
             for f in j["facets"] for g in f["groups"]]
csv_rows = [(r[0], r[3], int(r[5]), int(r[6]), int(r[7]), float(r[8])) for r in rows[1:]]
assert csv_rows == json_rows, "CSV and JSON list the same groups"
assert all(r[9:] == rows[1][9:] for r in rows[1:]), "every record carries the stamp"
assert [f["facet"] for f in j["facets"]] == ["dynasty", "collection", "author", "form", "tune"]
for f in j["facets"]:
    for g in f["groups"]:
        assert g["characters"] > 0 and abs(g["per_million"] - g["hits"] / g["characters"] * 1e6) < 1e-9, g
    if f["facet"] == "tune":
        continue
    top = [g for g in f["groups"] if g["level"] == 0]
    assert sum(g["texts"] for g in top) == j["texts"] and sum(g["hits"] for g in top) == j["hits"], f["facet"]
    # Each collection's books add up to it.
    if f["facet"] == "collection":
        for g in f["groups"]:
            kids = [k for k in f["groups"] if k["level"] == g["level"] + 1 and k["path"].startswith(g["path"] + " / ")]
            if kids:
                assert sum(k["texts"] for k in kids) == g["texts"], g["path"]

s = json.load(open(f"{d}/scoped.json"))
sc = json.load(open(f"{d}/scoped-count.json"))
assert s["stamp"]["scope"] == "dynasty:宋; collection:全宋詩", s["stamp"]
assert s["scope_label"] == "宋 · 全宋詩" and sc["scope"] == "宋 · 全宋詩" and sc["scope_lines"] > 0
assert (s["texts"], s["hits"]) == (sc["texts"], sc["hits"]) and 0 < sc["texts"] < j["texts"]
assert [g["name"] for g in s["facets"][0]["groups"]] == ["宋"], s["facets"]

e = json.load(open(f"{d}/empty.json"))
assert (e["texts"], e["hits"], e["scope_lines"]) == (0, 0, 0), e
assert "holds no texts" in open(f"{d}/empty.err").read()

a = json.load(open(f"{d}/authors.json"))
assert a["rates"] is False and a["texts"] > 0
assert all(g["per_million"] is None for f in a["facets"] for g in f["groups"])
assert sum(g["texts"] for g in a["facets"][0]["groups"]) == a["texts"]
PY
echo ok
