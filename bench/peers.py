#!/usr/bin/python3
"""Corvel's phrase search side by side with its peers, on one data folder.

    bench/setup.sh                      # ripgrep, sqlite3, python3-xapian
    cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release
    cmake --build build/release --target peers_bench corvel-cli
    scripts/sample-data.sh build/release
    bench/peers.py --data build/release/corpus-data/data [--repeat 9]

(/usr/bin/python3: Debian's Xapian bindings are built for it.)

Every tool searches the same text, the searchable texts of the data folder
(DATA/VeltarTO.sdt, the index's source) written one text a line, and is given
the query as Corvel normalises it (folded). In one run, for at least twenty
fixed queries (common and rare characters, two-character words, phrases of
3, 4, 5, 7, 9, 12 and 14 characters, repeated units, a folded form, phrases
that do not occur), it times, as medians of --repeat warm runs:

  corvel 1 / 2 / N   in process (build/release/bench/peers_bench), at one,
                     two and the default number of threads: the index files
                     opened, the lists read and matched, every matching
                     text's id and hit count walked. ("catalogue" adds the
                     search bar's catalogue step: result lines found, hit
                     column written, lines walked.)
  fts5               SQLite FTS5 with the trigram tokenizer, in process
                     through Python's sqlite3, count(*) of the matching rows;
                     one- and two-character queries by the LIKE scan a user
                     of FTS5 has to write (marked "scan").
  xapian             Xapian with its CJK n-gram mode, in process, a phrase
                     query of single characters, every match walked.
  rg (process)       ripgrep as a whole process, rg -c -F TERM.
  cli (process)      corvel-cli search as a whole process.

It checks that all agree on the number of matching texts, and prints per
query the medians, each peer's ratio to Corvel on one thread, the posting
bytes Corvel reads and the floor of reading them (bytes / memcpy bandwidth
measured in the same run, on one thread and on N), with geometric means per
class of query. Targets are printed, never asserted.
"""
import argparse
import json
import math
import os
import shutil
import sqlite3
import statistics
import subprocess
import sys
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import index_bench  # noqa: E402  (the searchable-text export and the FTS5 table)


def median_us(fn, repeat):
    fn()  # warm
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        fn()
        times.append(time.perf_counter() - t)
    return statistics.median(times) * 1e6


def build_xapian(folder):
    import xapian
    path = os.path.join(folder, "xapian")
    if os.path.exists(os.path.join(path, "iamglass")) and os.path.exists(os.path.join(folder, "xapian.done")):
        return xapian.Database(path)
    print("building the Xapian CJK n-gram database (once)", flush=True)
    tmp = path + ".tmp"
    shutil.rmtree(tmp, ignore_errors=True)
    db = xapian.WritableDatabase(tmp, xapian.DB_CREATE_OR_OVERWRITE)
    tg = xapian.TermGenerator()
    tg.set_flags(xapian.TermGenerator.FLAG_CJK_NGRAM)
    with open(os.path.join(folder, "corpus.txt"), encoding="utf-8") as f:
        for line in f:
            doc = xapian.Document()
            tg.set_document(doc)
            tg.index_text(line.rstrip("\n"))
            db.add_document(doc)
    db.commit()
    db.close()
    shutil.rmtree(path, ignore_errors=True)
    os.replace(tmp, path)
    open(os.path.join(folder, "xapian.done"), "w").close()
    return xapian.Database(path)


def time_xapian(db, term, repeat):
    import xapian
    query = xapian.Query(xapian.Query.OP_PHRASE, list(term), len(term)) if len(term) > 1 else xapian.Query(term)
    enquire = xapian.Enquire(db)
    enquire.set_query(query)
    enquire.set_weighting_scheme(xapian.BoolWeight())
    total = db.get_doccount()
    found = [0]

    def run():
        mset = enquire.get_mset(0, total)
        n = 0
        for _ in mset:
            n += 1
        found[0] = n

    return median_us(run, repeat), found[0]


def time_fts(db, term, repeat):
    if len(term) >= 3:
        where, arg, kind = "docs MATCH ?", '"' + term.replace('"', '""') + '"', "match"
    else:
        where, arg, kind = "+body LIKE ?", "%" + term + "%", "scan"
    sql = "SELECT count(*) FROM docs WHERE " + where
    count = [0]

    def run():
        count[0] = db.execute(sql, (arg,)).fetchone()[0]

    return median_us(run, repeat), count[0], kind


def time_process(cmd, repeat, cwd=None):
    out = [""]

    def run():
        out[0] = subprocess.run(cmd, cwd=cwd, capture_output=True, text=True).stdout

    return median_us(run, repeat), out[0]


def corvel_in_process(binary, data, terms, repeat, threads):
    env = dict(os.environ)
    if threads is None:
        env.pop("CORVEL_SEARCH_THREADS", None)
    else:
        env["CORVEL_SEARCH_THREADS"] = str(threads)
    out = subprocess.run([binary, "--data", data, "--repeat", str(repeat)] + terms, env=env, check=True,
                         capture_output=True, text=True).stdout
    return [json.loads(line) for line in out.splitlines()]


def geomean(values):
    values = [v for v in values if v > 0 and math.isfinite(v)]
    return math.exp(sum(math.log(v) for v in values) / len(values)) if values else float("nan")


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--data", required=True, help="a data folder (scripts/sample-data.sh build/release makes one)")
    ap.add_argument("--dir", default=os.path.join(ROOT, "build", "bench-peers"))
    ap.add_argument("--build", default=os.path.join(ROOT, "build", "release"))
    ap.add_argument("--repeat", type=int, default=9)
    args = ap.parse_args()
    data = os.path.abspath(args.data)
    os.makedirs(args.dir, exist_ok=True)
    meta = index_bench.prepare_data(data, args.dir)
    with open(os.path.join(args.dir, "corpus.txt"), encoding="utf-8") as f:
        texts = f.read().split("\n")

    def drawn(length, start):
        # A phrase of the given length from the texts, the same in every run.
        for t in texts[start:]:
            if len(t) >= length and index_bench.PLACEHOLDER not in t[:length] and "\ufffd" not in t[:length]:
                return t[:length]
        raise SystemExit("no text of %d characters" % length)

    queries = [
        ("1 char", "common", "之"),
        ("1 char", "very common", "不"),
        ("1 char", "rare", meta["rare"]),
        ("2 chars", "word", "明月"),
        ("2 chars", "word", "春風"),
        ("2 chars", "word", "天下"),
        ("repeated", "2 repeated", "一一"),
        ("repeated", "3 repeated", "之之之"),
        ("3-5 chars", "3", "白日依"),
        ("3-5 chars", "3", "天下之"),
        ("3-5 chars", "4", "黃河遠上"),
        ("3-5 chars", "4", "不知何處"),
        ("3-5 chars", "5", "白日依山盡"),
        ("7+ chars", "7", "朝辭白帝彩雲間"),
        ("7+ chars", "9", "學而時習之不亦說乎"),
        ("7+ chars", "10", meta["ten"]),
        ("7+ chars", "12", drawn(12, 20000)),
        ("7+ chars", "14", drawn(14, 90000)),
        ("folded", "simplified form", "学而时习"),
        ("none", "never (common)", meta["never2"]),
        ("none", "never (4)", meta["never4"]),
        ("none", "never (rare)", "量子計算機"),
    ]
    terms = [q for _, _, q in queries]
    binary = os.path.join(args.build, "bench", "peers_bench")
    cli = os.path.join(args.build, "tools", "corvel-cli")

    print("corpus: %d texts, %d characters, %d distinct; %d queries, medians of %d warm runs"
          % (meta["texts"], meta["chars"], meta["units"], len(queries), args.repeat), flush=True)
    one = corvel_in_process(binary, data, terms, args.repeat, 1)
    two = corvel_in_process(binary, data, terms, args.repeat, 2)
    many = corvel_in_process(binary, data, terms, args.repeat, None)
    width = many[0]["threads"]
    fts = index_bench.build_fts(args.dir)
    xdb = build_xapian(args.dir)
    import xapian
    print("sqlite %s, xapian %s, %s; Corvel default = %d threads"
          % (sqlite3.sqlite_version, xapian.version_string(),
             subprocess.run(["rg", "--version"], capture_output=True, text=True).stdout.split("\n")[0], width))

    head = ("%-9s %-15s %-15s %6s %9s | %8s %8s %8s %9s | %7s %6s | %9s %7s | %9s %7s | %8s %8s %6s | %s")
    print(head % ("class", "query", "term", "texts", "post.KB", "c1 µs", "c2 µs", "cN µs", "catalog", "floor1",
                  "×fl", "fts5 µs", "/c1", "xapian", "/c1", "rg ms", "cli ms", "rg/cli", "counts"))
    ratios = {"fts5": {}, "xapian": {}, "floor": {}, "rg/cli": {}}
    missed = []
    for (cls, label, _), r1, r2, rn in zip(queries, one, two, many):
        term = r1["term"]
        c1, c2, cn = r1["index_median_us"], r2["index_median_us"], rn["index_median_us"]
        fts_us, fts_texts, fts_kind = time_fts(fts, term, args.repeat)
        x_us, x_texts = time_xapian(xdb, term, args.repeat)
        rg_us, rg_out = time_process(["rg", "-c", "-F", "--", term, "corpus.txt"], args.repeat, cwd=args.dir)
        rg_texts = int(rg_out.strip() or 0)
        cli_us, cli_out = time_process([cli, "search", "--data", data, term], args.repeat)
        cli_texts = json.loads(cli_out)["texts"] if cli_out.strip() else -1
        counts = {r1["index_texts"], r2["index_texts"], rn["index_texts"], r1["texts"], fts_texts, x_texts, rg_texts,
                  cli_texts}
        agree = len(counts) == 1
        floor_ratio = c1 / max(r1["floor_one_us"], 1e-9)
        for name, value in (("fts5", fts_us / c1), ("xapian", x_us / c1), ("floor", floor_ratio),
                            ("rg/cli", rg_us / cli_us)):
            ratios[name].setdefault(cls, []).append(value)
        print(head % (cls, label, term, r1["texts"], "%.0f" % (r1["posting_bytes"] / 1024), "%.0f" % c1, "%.0f" % c2,
                      "%.0f" % cn, "%.0f" % r1["median_us"], "%.0f" % r1["floor_one_us"], "%.1f" % floor_ratio,
                      "%.0f%s" % (fts_us, "s" if fts_kind == "scan" else ""), "%.1f" % (fts_us / c1), "%.0f" % x_us,
                      "%.1f" % (x_us / c1), "%.1f" % (rg_us / 1000), "%.1f" % (cli_us / 1000), "%.2f" % (rg_us / cli_us),
                      "agree" if agree else "DIFFER %s" % sorted(counts)), flush=True)
        if not agree:
            missed.append("%s: the text counts differ" % term)
        if fts_us <= c1:
            missed.append("%s: FTS5 %.0f µs <= Corvel 1 thread %.0f µs" % (term, fts_us, c1))
        if x_us <= c1:
            missed.append("%s: Xapian %.0f µs <= Corvel 1 thread %.0f µs" % (term, x_us, c1))
        if rg_us <= cli_us:
            missed.append("%s: ripgrep process %.1f ms <= corvel-cli %.1f ms" % (term, rg_us / 1000, cli_us / 1000))
        if floor_ratio > 3:
            missed.append("%s: Corvel 1 thread %.1f× its floor (target 3×)" % (term, floor_ratio))
    print("\n(fts5 marked s: a LIKE scan; catalog: Corvel 1 thread with the search bar's catalogue step; floor1: "
          "posting bytes / one thread's memcpy bandwidth)")
    print("geometric means per class, peer time / Corvel on one thread (above 1: Corvel faster):")
    classes = list(dict.fromkeys(c for c, _, _ in queries))
    print("  %-10s %8s %8s %8s %8s" % ("class", "fts5", "xapian", "×floor", "rg/cli"))
    for cls in classes:
        print("  %-10s %8.1f %8.1f %8.1f %8.2f" % (cls, geomean(ratios["fts5"][cls]), geomean(ratios["xapian"][cls]),
                                                geomean(ratios["floor"][cls]), geomean(ratios["rg/cli"][cls])))
    scaling = [(r1["index_median_us"] / r2["index_median_us"], r1["index_median_us"] / rn["index_median_us"])
               for r1, r2, rn in zip(one, two, many)]
    print("thread scaling (Corvel 1 thread / 2 threads, 1 / %d), geometric mean: %.2f×, %.2f×"
          % (width, geomean([a for a, _ in scaling]), geomean([b for _, b in scaling])))
    print("targets:", "all met" if not missed else "missed %d:\n  %s" % (len(missed), "\n  ".join(missed)))


if __name__ == "__main__":
    sys.exit(main())
