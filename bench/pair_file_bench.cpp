// The pair file of a data folder's full-text index: how long it takes to
// build, how large it is, and whether phrases answer as without it.
//
//   pair_file_bench --data DIR [--out PATH] [--check N] [--threads N]
//                   [--skip-step K] [--skip-from T] [--triple-from L] [--window-places P]
//
// Builds the pair file (written to PATH, by default where the program looks
// for it: beside the index when that folder can be written, else the cache
// folder) with the limits given (the builder's defaults otherwise), prints
// its size beside the posting file's, the build time and the process's
// peak resident memory,
// then draws N phrases (default 2000, lengths 2-14) from the stored texts and
// compares every answer (texts, positions) with and without the pair file,
// with the bytes each reads. The build runs on N threads (default: every
// CPU this process may use, so `taskset` sets it).
#include <sched.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "corpus/base/catalogue_paths.h"
#include "text/index_unit.h"
#include "corpus/index/pair_file_paths.h"
#include "corpus/index/pair_index_build.h"
#include "corpus/index/text_index.h"
#include "text/file_bytes.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

bool same(const std::optional<PostingList>& a, const std::optional<PostingList>& b) {
  if (a.has_value() != b.has_value()) return false;
  if (!a) return true;
  if (a->text_count() != b->text_count()) return false;
  for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j) {
    const auto x = *i, y = *j;
    if (x.text_id != y.text_id || !std::equal(x.positions.begin(), x.positions.end(), y.positions.begin(), y.positions.end()))
      return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data, out;
  size_t check = 2000;
  size_t threads = 0;
  PairBuildLimits limits;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--out" && i + 1 < argc) out = argv[++i];
    else if (a == "--check" && i + 1 < argc) check = std::stoul(argv[++i]);
    else if (a == "--threads" && i + 1 < argc) threads = std::stoul(argv[++i]);
    else if (a == "--skip-step" && i + 1 < argc) limits.skip_step = static_cast<uint32_t>(std::stoul(argv[++i]));
    else if (a == "--skip-from" && i + 1 < argc) limits.skip_from = static_cast<uint32_t>(std::stoul(argv[++i]));
    else if (a == "--triple-from" && i + 1 < argc) limits.triple_from = static_cast<uint32_t>(std::stoul(argv[++i]));
    else if (a == "--window-places" && i + 1 < argc) limits.window_places = std::stoull(argv[++i]);
  }
  if (data.empty()) {
    std::fprintf(stderr, "usage: pair_file_bench --data DIR [--out PATH] [--check N] [--threads N]\n");
    return 2;
  }
  if (threads == 0) {
    cpu_set_t set;
    CPU_ZERO(&set);
    threads = sched_getaffinity(0, sizeof set, &set) == 0 ? size_t(CPU_COUNT(&set)) : 1;
  }
  const std::string cat = data + "/Veltar.sdc";
  const std::string wdx = index_word_file(cat, ""), ndx = index_posting_file(cat, "");
  TextIndex index;
  if (index.open(wdx, ndx) != IndexStatus::Ok) {
    std::fprintf(stderr, "cannot open %s\n", ndx.c_str());
    return 1;
  }
  if (out.empty()) {
    out = pair_file_beside(ndx);
    if (::access(std::filesystem::path(ndx).parent_path().c_str(), W_OK) != 0 || geteuid() == 0)
      out = pair_file_in_cache(ndx, index.word_hash());
  }
  std::filesystem::create_directories(std::filesystem::path(out).parent_path());
  PairBuildFigures fig;
  const auto t0 = Clock::now();
  limits.threads = threads;
  std::string error;
  // Written as the program writes it, straight to its file: the peak is
  // the builder's own.
  if (!write_pair_file(wdx, ndx, out, &error, &fig, limits)) {
    std::fprintf(stderr, "build failed: %s\n", error.c_str());
    return 1;
  }
  const double build_s = std::chrono::duration<double>(Clock::now() - t0).count();
  const long peak_kib = bench::peak_resident_kib();
  std::printf("{\"pair_file\": %s, \"bytes\": %llu, \"posting_bytes\": %llu, \"ratio\": %.3f, \"pairs\": %llu, "
              "\"triples\": %llu, \"frequent_pairs\": %llu, \"list_bytes\": %llu, \"skip_bytes\": %llu, "
              "\"skip_step\": %u, \"triple_from\": %u, \"windows\": %llu, \"threads\": %zu, \"build_s\": %.2f, "
              "\"peak_kib\": %ld}\n",
              bench::json_string(out).c_str(), (unsigned long long)fig.bytes, (unsigned long long)index.posting_file_size(),
              double(fig.bytes) / double(index.posting_file_size()), (unsigned long long)fig.pairs,
              (unsigned long long)fig.triples, (unsigned long long)fig.frequent_pairs, (unsigned long long)fig.list_bytes,
              (unsigned long long)fig.skip_bytes, limits.skip_step, limits.triple_from, (unsigned long long)fig.windows,
              threads, build_s, peak_kib);
  if (check == 0) return 0;

  // Phrases from the stored texts.
  std::vector<uint8_t> store;
  if (!read_file_bytes(data + "/VeltarTO.sdt", store, uint64_t{1} << 31)) return 1;
  std::u16string text(store.size() / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = char16_t(store[2 * i] | store[2 * i + 1] << 8);
  std::mt19937_64 rng(19);
  TextIndex with, without;
  with.open(wdx, ndx);
  without.open(wdx, ndx);
  without.detach_pair_file();
  if (with.attach_pair_file(out) != PairIndex::OpenResult::Ok) {
    std::fprintf(stderr, "the pair file just written does not open\n");
    return 1;
  }
  size_t checked = 0, differ = 0, found = 0;
  uint64_t bytes_with = 0, bytes_without = 0;
  while (checked < check) {
    const size_t len = 2 + rng() % 13;
    const size_t at = rng() % (text.size() - 64);
    std::u16string q;
    for (size_t i = at; i < text.size() && q.size() < len; ++i) {
      const char16_t c = text[i];
      if (c >= 0x4E00 && c < 0xA000) q += c;
      else if (!q.empty()) break;
    }
    if (q.size() < 2) continue;
    if (rng() % 8 == 0) q[rng() % q.size()] = u'\u4E00' + char16_t(rng() % 0x5000);  // may not occur
    ++checked;
    const auto a = with.search(q), b = without.search(q);
    if (!same(a, b)) {
      ++differ;
      if (differ < 10) std::printf("DIFFER: %s\n", to_utf8(q).c_str());
    }
    if (b && !b->empty()) ++found;
    bytes_with += with.posting_bytes(q);
    bytes_without += without.posting_bytes(q);
  }
  std::printf("{\"checked\": %zu, \"found\": %zu, \"differ\": %zu, \"pair_file_open\": %s, \"bytes_with\": %llu, "
              "\"bytes_without\": %llu}\n",
              checked, found, differ, with.has_pair_file() ? "true" : "false", (unsigned long long)bytes_with,
              (unsigned long long)bytes_without);
  return differ == 0 ? 0 : 1;
}
