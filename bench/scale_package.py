#!/usr/bin/env python3
"""A source package K times the sample's size, for bench/scale_bench.sh.

    bench/scale_package.py SOURCE PACKAGE K BASE_CHARACTERS

PACKAGE gets links to every file of SOURCE (the unpacked package, the
folder holding dist/) and, beside the links to the Song poems' and lyrics'
numbered shards, copies of those shards under new numbers with new poem
ids: whole copies, then a first part of them for the fraction left over,
until the shards' ideographs make up (K - 1) x BASE_CHARACTERS (the
searchable characters of the data folder built from SOURCE).
"""
import json, os, re, sys
source, package, k, base = sys.argv[1], sys.argv[2], float(sys.argv[3]), int(sys.argv[4])
dist, out = os.path.join(source, "dist"), os.path.join(package, "dist")
sharded = {"quantangshi": "poet.song.", "songci": "ci.song."}
os.makedirs(out)
for entry in os.listdir(source):
    if entry != "dist":
        os.symlink(os.path.join(source, entry), os.path.join(package, entry))
for entry in os.listdir(dist):
    if entry not in sharded:
        os.symlink(os.path.join(dist, entry), os.path.join(out, entry))
shards = []
for folder, prefix in sharded.items():
    os.makedirs(os.path.join(out, folder))
    for name in os.listdir(os.path.join(dist, folder)):
        os.symlink(os.path.join(dist, folder, name), os.path.join(out, folder, name))
        m = re.fullmatch(re.escape(prefix) + r"(\d+)\.json", name)
        if m:
            shards.append((folder, prefix, int(m.group(1))))
shards.sort()
def ideographs(s):
    return sum(1 for c in s if "\u3400" <= c <= "\u9fff" or "\uf900" <= c <= "\ufaff" or c >= "\U00020000")
sizes = []
for folder, prefix, number in shards:
    with open(os.path.join(dist, folder, "%s%d.json" % (prefix, number)), encoding="utf-8") as f:
        poems = json.load(f)
    sizes.append(sum(ideographs(p.get("title", "") + p.get("rhythmic", "") + "".join(p.get("paragraphs", [])))
                     for p in poems))
wanted = (k - 1) * base
copy, made = 0, 0
while made < wanted:
    copy += 1
    for (folder, prefix, number), size in zip(shards, sizes):
        if made >= wanted:
            break
        with open(os.path.join(dist, folder, "%s%d.json" % (prefix, number)), "rb") as f:
            data = f.read()
        data = data.replace(b'"id": "', b'"id": "copy%d-' % copy)
        # New shard numbers after every original one keep the originals first.
        with open(os.path.join(out, folder, "%s%d.json" % (prefix, number + copy * 10_000_000)), "wb") as f:
            f.write(data)
        made += size
print("scale_bench: %d copies of the Song shards begun, about %d ideographs added" % (copy, made), file=sys.stderr)
