#!/usr/bin/env python3
"""Phrase search: the index against ripgrep and SQLite FTS5 (trigram).

    bench/setup.sh                      # ripgrep, sqlite3
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release --target index_bench
    bench/index_bench.py [--dir build/bench-corpus] [--repeat 21] [--no-fts]
    bench/index_bench.py --data DATA_DIR [--dir build/bench-real]

With --data, the queries run on a data folder's full-text index
(DATA_DIR/index/Veltar.wdx and .ndx; scripts/sample-data.sh build/release
makes one), and ripgrep and FTS5 search the folder's searchable texts
(DATA_DIR/VeltarTO.sdt, the index's source) with every markup run removed
and every bracketed composition turned into one placeholder character, so
that the peers see the index's units. The rare character, the ten-character
line and the never-occurring phrases are then picked from that text.

Generates (once) a corpus of 390,000 texts and 20.5 million characters drawn
from a Zipf-like law over 4,000 ideographs, with its index, its text as one
line per text for ripgrep, and an FTS5 trigram table. Then times a fixed set
of queries three ways, checks that the three agree on text and hit counts,
and prints the times, the ratios and the posting bytes with the time of a
memcpy of as many bytes (the floor).

Times: the index search in-process (word file read, posting lists read,
intersection, counts; median of --repeat runs in one process); ripgrep's own
"seconds spent searching" (median of 5 runs); FTS5 count(*) in-process
through Python's sqlite3 (median of 5 runs). Hit counts of FTS5 are counted
afterwards from the rows it returns, outside the timing. The index search
reads and matches long lists on up to 16 threads (one per core);
CORVEL_SEARCH_THREADS=1 runs it on one.
"""
import argparse
import json
import math
import os
import shutil
import re
import sqlite3
import statistics
import subprocess
import sys
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))


def run(cmd, **kw):
    return subprocess.run(cmd, check=True, capture_output=True, text=True, **kw).stdout


def generate(binary, folder):
    meta = os.path.join(folder, "meta.json")
    if not os.path.exists(meta) or not os.path.exists(os.path.join(folder, "bench.ndx")):
        print("generating corpus and index in", folder, flush=True)
        out = run([binary, "generate", folder])
        with open(meta, "w") as f:
            f.write(out)
    with open(meta) as f:
        return json.loads(f.read())


PLACEHOLDER = "\ufffc"


def units_text(s):
    """The searchable form cut as the index cuts it: markup runs yield
    nothing, a bracketed composition becomes one placeholder, a lone
    surrogate becomes one placeholder."""
    out, i, n = [], 0, len(s)
    while i < n:
        c = s[i]
        if c == "\\":
            close = s.find("\\", i + 1)
            i = i + 1 if close < 0 else close + 1
            continue
        if c == "[":
            close, again = s.find("]", i + 1), s.find("[", i + 1)
            if close > i + 1 and (again < 0 or again > close):
                out.append(PLACEHOLDER)
                i = close + 1
                continue
        if 0xD800 <= ord(c) < 0xE000:
            c = PLACEHOLDER
        out.append(c)
        i += 1
    return "".join(out)


def read_store(path):
    """The texts of a text store: u32 N, N u32 byte offsets, u32 end."""
    import struct
    with open(path, "rb") as f:
        data = f.read()
    (n,) = struct.unpack_from("<I", data, 0)
    offsets = list(struct.unpack_from("<%dI" % (n + 1), data, 4))
    for k in range(n):
        yield data[offsets[k]:offsets[k + 1]].decode("utf-16-le", errors="surrogatepass")


def prepare_data(data, folder):
    """corpus.txt and meta.json for a data folder (once for each build of it)."""
    meta = os.path.join(folder, "meta.json")
    st = os.stat(os.path.join(data, "VeltarTO.sdt"))
    source = [st.st_size, st.st_mtime_ns]
    if os.path.exists(meta) and os.path.exists(os.path.join(folder, "corpus.txt")):
        with open(meta) as f:
            kept = json.loads(f.read())
        if kept.get("source") == source:
            return kept
    # The data folder was built again: what was made from the old export
    # (the peers' tables among it) would answer for other texts.
    for name in ("corpus.txt", "fts.db", "xapian.done"):
        if os.path.exists(os.path.join(folder, name)):
            os.remove(os.path.join(folder, name))
    shutil.rmtree(os.path.join(folder, "xapian"), ignore_errors=True)
    print("writing the searchable texts of", data, "as one line per text", flush=True)
    from collections import Counter
    texts = [units_text(t) for t in read_store(os.path.join(data, "VeltarTO.sdt"))]
    whole = "\n".join(texts)
    with open(os.path.join(folder, "corpus.txt"), "w", encoding="utf-8") as f:
        f.write(whole + "\n")
    freq = Counter(whole)
    for c in ("\n", PLACEHOLDER):
        freq.pop(c, None)
    # Rare: the least frequent character that still occurs 100 times or more.
    rare = min((c for c, k in freq.items() if k >= 100), key=lambda c: (freq[c], c))
    top = [c for c, _ in freq.most_common(40)]
    pairs = sorted(((a, b) for a in top for b in top), key=lambda p: -freq[p[0]] * freq[p[1]])
    never2 = next(a + b for a, b in pairs if a + b not in whole)
    never4 = next(x + never2 + y for x in top for y in top if x + never2 + y not in whole)
    ten = next(t[:10] for t in texts[1000:] if len(t) >= 10 and PLACEHOLDER not in t[:10])
    out = {"texts": len(texts), "chars": sum(freq.values()), "units": len(freq), "rare": rare,
           "ten": ten, "never2": never2, "never4": never4, "source": source}
    with open(meta, "w") as f:
        f.write(json.dumps(out, ensure_ascii=False))
    return out


def build_fts(folder):
    db_path = os.path.join(folder, "fts.db")
    if os.path.exists(db_path):
        return sqlite3.connect(db_path)
    print("building the FTS5 trigram table (once)", flush=True)
    tmp = db_path + ".tmp"
    if os.path.exists(tmp):
        os.remove(tmp)
    db = sqlite3.connect(tmp)
    db.execute("CREATE VIRTUAL TABLE docs USING fts5(body, tokenize='trigram')")
    with open(os.path.join(folder, "corpus.txt"), encoding="utf-8") as f:
        db.executemany("INSERT INTO docs(rowid, body) VALUES (?, ?)",
                       ((k, line.rstrip("\n")) for k, line in enumerate(f)))
    db.commit()
    db.close()
    os.replace(tmp, db_path)
    return sqlite3.connect(db_path)


def overlapping(text, term):
    n, at = 0, text.find(term)
    while at >= 0:
        n += 1
        at = text.find(term, at + 1)
    return n


def self_overlapping(term):
    return any(term[:k] == term[-k:] for k in range(1, len(term)))


def time_rg(folder, term, runs=5):
    if self_overlapping(term):
        # rg counts non-overlapping matches: match the first character and
        # look ahead for the rest, so every start position counts.
        args = ["-P", re.escape(term[0]) + "(?=" + re.escape(term[1:]) + ")"]
    else:
        args = ["-F", term]
    secs, texts, hits = [], 0, 0
    for _ in range(runs):
        p = subprocess.run(["rg", "--stats", "--count-matches", *args, "corpus.txt"], cwd=folder,
                           capture_output=True, text=True)
        out = p.stdout
        m = re.search(r"([0-9.]+) seconds spent searching", out)
        secs.append(float(m.group(1)) if m else float("nan"))
        texts = int(re.search(r"(\d+) matched lines", out).group(1))
        hits = int(re.search(r"(\d+) matches", out).group(1))
    return statistics.median(secs) * 1e6, texts, hits


def time_fts(db, term, runs=5):
    if len(term) >= 3:
        where, arg = "docs MATCH ?", '"' + term.replace('"', '""') + '"'
    else:
        # The trigram tokenizer answers shorter patterns with no rows at all:
        # scan the table instead.
        where, arg = "+body LIKE ?", "%" + term + "%"
    times, count = [], 0
    for _ in range(runs):
        t = time.perf_counter()
        count = db.execute("SELECT count(*) FROM docs WHERE " + where, (arg,)).fetchone()[0]
        times.append(time.perf_counter() - t)
    hits = sum(overlapping(body, term) for (body,) in db.execute("SELECT body FROM docs WHERE " + where, (arg,)))
    return statistics.median(times) * 1e6, count, hits


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--dir", default=os.path.join(ROOT, "build", "bench-corpus"))
    ap.add_argument("--bin", default=os.path.join(ROOT, "build", "release", "bench", "index_bench"))
    ap.add_argument("--repeat", type=int, default=21)
    ap.add_argument("--no-fts", action="store_true")
    ap.add_argument("--data", help="a data folder: search its full-text index and texts")
    args = ap.parse_args()
    if args.data and args.dir == ap.get_default("dir"):
        args.dir = os.path.join(ROOT, "build", "bench-real")
    os.makedirs(args.dir, exist_ok=True)
    search_args = []
    if args.data:
        meta = prepare_data(args.data, args.dir)
        search_args = ["--index", os.path.join(os.path.abspath(args.data), "index", "Veltar")]
        ten, never2, never4 = meta["ten"], meta["never2"], meta["never4"]
    else:
        meta = generate(args.bin, args.dir)
        with open(os.path.join(args.dir, "corpus.txt"), encoding="utf-8") as f:
            for k, line in enumerate(f):
                if k == 1000:
                    ten = line[:10]
                    break
        never2, never4 = "之不", "而之不也"
    print("corpus: %d texts, %d characters, %d distinct" % (meta["texts"], meta["chars"], meta["units"]))
    queries = [
        ("very common", "不"),
        ("rare", meta["rare"]),
        ("two common", "明月"),
        ("traditional", "春風"),
        ("self-overlap 2", "一一"),
        ("three", "其以人"),
        ("self-overlap 3", "之之之"),
        ("four", "之为之也"),
        ("ten-char line", ten),
        ("never (2 common)", never2),
        ("never (4 common)", never4),
    ]
    out = run([args.bin, "search", args.dir, "--repeat", str(args.repeat)] + search_args + [q for _, q in queries])
    ours = [json.loads(l) for l in out.splitlines()]
    db = None if args.no_fts else build_fts(args.dir)
    if db:
        print("sqlite", sqlite3.sqlite_version)

    print("index search on up to %d threads (CORVEL_SEARCH_THREADS sets it; the floor is one thread's memcpy)"
          % ours[0].get("threads", 1))
    head = "%-17s %-10s %7s %8s %10s %9s %9s %8s %9s %7s %10s %8s  %s"
    print(head % ("query", "term", "texts", "hits", "post.bytes", "ours µs", "floor µs", "×floor",
                  "rg µs", "rg/ours", "fts µs", "fts/ours", "counts"))
    rg_ratios, fails = [], []
    for (label, _), r in zip(queries, ours):
        term = r["term"]
        rg_us, rg_texts, rg_hits = time_rg(args.dir, term)
        fts_us, fts_texts, fts_hits = time_fts(db, term) if db else (float("nan"), r["texts"], r["hits"])
        agree = (r["texts"], r["hits"]) == (rg_texts, rg_hits) == (fts_texts, fts_hits)
        floor_ratio = r["search_us"] / max(r["memcpy_us"], 1e-9)
        rg_ratio = rg_us / r["search_us"]
        fts_ratio = fts_us / r["search_us"]
        rg_ratios.append(rg_ratio)
        print(head % (label, term, r["texts"], r["hits"], r["posting_bytes"], "%.0f" % r["search_us"],
                      "%.1f" % r["memcpy_us"], "%.1f" % floor_ratio, "%.0f" % rg_us, "%.1f" % rg_ratio,
                      "%.0f" % fts_us, "%.1f" % fts_ratio, "agree" if agree else
                      "DIFFER rg=%d/%d fts=%d/%d" % (rg_texts, rg_hits, fts_texts, fts_hits)))
        if not agree:
            fails.append("%s: counts differ" % label)
        if rg_ratio < 5:
            fails.append("%s: %.1fx ripgrep (target 5x)" % (label, rg_ratio))
        if db and len(term) <= 2 and fts_ratio <= 1:
            fails.append("%s: not faster than FTS5" % label)
        if floor_ratio > 4:
            fails.append("%s: %.1fx its floor (target 4x)" % (label, floor_ratio))
    geo = math.exp(sum(math.log(x) for x in rg_ratios) / len(rg_ratios))
    print("geometric mean vs ripgrep: %.1fx (target 10x)" % geo)
    print("open-index search (posting reads + intersection only), µs:",
          " ".join("%s=%.0f" % (r["term"], r["open_index_search_us"]) for r in ours))
    if geo < 10:
        fails.append("geometric mean %.1fx ripgrep (target 10x)" % geo)
    print("targets:", "all met" if not fails else "missed:\n  " + "\n  ".join(fails))


if __name__ == "__main__":
    sys.exit(main())
