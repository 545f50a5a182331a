// index_bench: the phrase search on a generated corpus, timed in-process.
//
//   index_bench generate DIR [--texts N] [--chars N] [--seed N]
//       Writes DIR/corpus.txt (one normalised text per line, UTF-8, line k =
//       text id k) and the index pair DIR/bench.wdx, DIR/bench.ndx. The
//       characters follow a Zipf-like law over a few thousand common
//       ideographs; the pair 之不 never occurs, so phrases that hold it
//       are common characters that are never found.
//   index_bench search DIR [--repeat N] [--index PREFIX] QUERY...
//       Searches DIR/bench.wdx and DIR/bench.ndx, or PREFIX.wdx and
//       PREFIX.ndx (a data folder's index/Veltar, say). For each query, one JSON line: the normalised term, text and hit
//       counts, the posting bytes it reads, and the median times (µs) of
//       the whole search (word file read, postings read, intersection,
//       counts), of the search alone on an open index, and of a memcpy of
//       the posting bytes (the floor), with the threads the search may use
//       (CORVEL_SEARCH_THREADS sets them).
//
// bench/index_bench.py drives it and compares with ripgrep and SQLite FTS5.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "text/fold.h"
#include "corpus/index/index_search.h"
#include "text/search_alphabet.h"
#include "corpus/base/task_pool.h"
#include "corpus/index/index_fingerprint.h"
#include "corpus/index/text_index.h"
#include "text/utf16.h"
#include "corpus/index/index_writer.h"

namespace {

using namespace corvel;
using Clock = std::chrono::steady_clock;

// The head of the inventory in a rough order of frequency in classical
// texts; the tail is filled with further ideographs that folding leaves
// alone, so the texts are in normalised (simplified) form.
const char* kHead =
    "之不也而其以人者为于有无所一是曰此乃与则心法如生大若故中见佛时说得言子"
    "自上天下知道行名相身我亦非可善日能月明春风夫何于众出来言王山水清白三十"
    "年二万五四六七八九百千国家事物意门空色声香味触识性众界觉真实理用体义经"
    "论师僧入去方便智慧德净土受想作本末先后前今古长短高深远近东西南北花草木"
    "金石玉光云雨雪夜朝暮春秋冬夏江河海湖鸟鱼龙虎马牛羊犬";

std::vector<char16_t> inventory(size_t size) {
  std::vector<char16_t> out;
  std::vector<bool> taken(0x10000, false);
  for (char16_t c : from_utf8(kHead)) {
    if (!taken[c]) out.push_back(c);
    taken[c] = true;
  }
  std::mt19937 rng(7);
  while (out.size() < size) {
    char16_t c = static_cast<char16_t>(0x4E00 + rng() % 0x5000);
    if (taken[c] || fold_unit(c) != c) continue;
    taken[c] = true;
    out.push_back(c);
  }
  return out;
}

int generate(const std::string& dir, size_t texts, size_t chars, unsigned seed) {
  std::filesystem::create_directories(dir);
  const std::vector<char16_t> chars_of = inventory(4000);
  std::vector<double> weight(chars_of.size());
  for (size_t r = 0; r < weight.size(); ++r) weight[r] = 1.0 / std::pow(double(r + 1), 1.0);
  std::discrete_distribution<size_t> pick(weight.begin(), weight.end());
  std::mt19937_64 rng(seed);
  // Text lengths: log-normal, scaled so that the corpus has `chars` units.
  std::lognormal_distribution<double> length_law(3.6, 0.9);
  std::vector<double> raw(texts);
  double sum = 0;
  for (double& l : raw) sum += (l = length_law(rng));
  const char16_t zhi = from_utf8("之")[0], bu = from_utf8("不")[0];
  IndexWriter writer;
  std::FILE* out = std::fopen((dir + "/corpus.txt").c_str(), "wb");
  if (!out) return 1;
  size_t total = 0;
  std::u16string text;
  for (size_t t = 0; t < texts; ++t) {
    size_t len = std::max<size_t>(1, static_cast<size_t>(std::llround(raw[t] * double(chars) / sum)));
    text.clear();
    while (text.size() < len) {
      char16_t c = chars_of[pick(rng)];
      if (c == bu && !text.empty() && text.back() == zhi) continue;
      text += c;
    }
    total += text.size();
    std::string line = to_utf8(text);
    line += '\n';
    std::fwrite(line.data(), 1, line.size(), out);
    writer.add_text(static_cast<uint32_t>(t), text);
  }
  if (std::fclose(out) != 0) return 1;
  if (!writer.write(dir + "/bench.wdx", dir + "/bench.ndx")) return 1;
  // The rarest character of the inventory, for the rare-character query.
  const std::string rare = to_utf8(std::u16string(1, chars_of.back()));
  std::printf("{\"texts\":%zu,\"chars\":%zu,\"units\":%zu,\"rare\":%s}\n", texts, total,
              writer.unit_count(), bench::json_string(rare).c_str());
  return 0;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

template <typename F>
double time_us(int repeat, F&& f) {
  std::vector<double> t;
  f();  // warm caches
  for (int i = 0; i < repeat; ++i) {
    auto a = Clock::now();
    f();
    t.push_back(std::chrono::duration<double, std::micro>(Clock::now() - a).count());
  }
  return median(t);
}

int search(const std::string& prefix, int repeat, const std::vector<std::string>& queries) {
  const std::string wdx = prefix + ".wdx", ndx = prefix + ".ndx";
  TextIndex open_index;
  if (open_index.open(wdx, ndx) != IndexStatus::Ok) {
    std::fprintf(stderr, "index_bench: no index at %s\n", prefix.c_str());
    return 2;
  }
  // What opening costs, and what the fingerprint that ties side files to
  // the index adds to it (word file hashed, one small read per list).
  const double open_us = time_us(repeat, [&] {
    TextIndex index;
    index.open(wdx, ndx);
  });
  std::optional<uint64_t> fingerprint;
  const double fingerprint_us = time_us(repeat, [&] { fingerprint = index_fingerprint(open_index); });
  std::printf("{\"open_us\":%.1f,\"fingerprint_us\":%.1f,\"lists\":%zu,\"fingerprint\":\"%016llx\",\"threads\":%zu}\n",
              open_us, fingerprint_us, open_index.unit_count(),
              static_cast<unsigned long long>(fingerprint.value_or(0)), TaskPool::shared().width());
  std::vector<unsigned char> src, dst;
  for (const std::string& q : queries) {
    const std::u16string term = normalise_query(from_utf8(q));
    SearchHits hits;
    const double whole = time_us(repeat, [&] { hits = search_index_files(wdx, ndx, term); });
    size_t found_texts = 0;
    const double alone = time_us(repeat, [&] {
      auto r = open_index.search(term);
      found_texts = r ? r->text_count() : 0;
    });
    const uint64_t bytes = open_index.posting_bytes(term);
    if (src.size() < bytes) {
      src.assign(bytes, 1);
      dst.assign(bytes, 0);
    }
    const double floor = time_us(repeat, [&] {
      std::memcpy(dst.data(), src.data(), bytes);
      asm volatile("" : : "r"(dst.data()) : "memory");
    });
    if (found_texts != static_cast<size_t>(hits.text_count)) std::fprintf(stderr, "index_bench: open-index count differs\n");
    std::printf(
        "{\"query\":%s,\"term\":%s,\"status\":%d,\"texts\":%lld,\"hits\":%lld,\"posting_bytes\":%llu,"
        "\"search_us\":%.2f,\"open_index_search_us\":%.2f,\"memcpy_us\":%.3f,\"threads\":%zu}\n",
        bench::json_string(q).c_str(), bench::json_string(to_utf8(term)).c_str(), static_cast<int>(hits.status),
        static_cast<long long>(hits.text_count), static_cast<long long>(hits.hit_count),
        static_cast<unsigned long long>(bytes), whole, alone, floor, TaskPool::shared().width());
    std::fflush(stdout);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: index_bench generate DIR [--texts N] [--chars N] [--seed N]\n"
                         "       index_bench search DIR [--repeat N] [--index PREFIX] QUERY...\n");
    return 2;
  }
  const std::string mode = argv[1], dir = argv[2];
  size_t texts = 390000, chars = 20500000;
  unsigned seed = 1;
  int repeat = 21;
  std::string prefix = dir + "/bench";
  std::vector<std::string> queries;
  for (int i = 3; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--texts" && i + 1 < argc) texts = std::stoul(argv[++i]);
    else if (a == "--chars" && i + 1 < argc) chars = std::stoul(argv[++i]);
    else if (a == "--seed" && i + 1 < argc) seed = static_cast<unsigned>(std::stoul(argv[++i]));
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::stoi(argv[++i]));
    else if (a == "--index" && i + 1 < argc) prefix = argv[++i];
    else queries.push_back(a);
  }
  if (mode == "generate") return generate(dir, texts, chars, seed);
  if (mode == "search") return search(prefix, repeat, queries);
  std::fprintf(stderr, "index_bench: unknown mode %s\n", mode.c_str());
  return 2;
}
