// The phrase search as the search bar runs it, for bench/peers.py. Two
// timings a term, each the median and minimum of --repeat runs after one
// warm-up:
//   index     the posting lists read and matched on the index as the window
//             keeps it open between searches (open_indexes.h: the files'
//             stamps checked, the word file read once), and every matching
//             text's id and hit count walked (the answer the peers give:
//             which texts, how many hits);
//   catalogue the catalogue search of the search bar on an open catalogue:
//             the same, plus each result line found and its hit column
//             recorded, and the result lines walked as the result grid
//             reads them (the hit column of the rows it shows).
// Prints one JSON line a term with both, the
// posting bytes the term reads, and the memcpy bandwidth of this machine on
// one thread and on the search's threads (the floor of a design that must
// read those bytes).
//
// usage: peers_bench --data DIR [--repeat N] TERM...
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bench_support.h"
#include "corpus/base/catalogue_paths.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/data_folder/data_folder.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/index_search.h"
#include "corpus/index/open_indexes.h"
#include "corpus/index/search_alphabet.h"
#include "corpus/base/task_pool.h"
#include "corpus/index/text_index.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;

namespace {

// Bytes per second of memcpy over a buffer larger than the caches, with
// `threads` threads each copying its own slice at once.
double memcpy_bandwidth(size_t threads) {
  constexpr size_t kBytes = size_t{256} << 20;
  std::vector<unsigned char> src(kBytes, 1), dst(kBytes, 0);
  const size_t slice = kBytes / threads;
  double best = 0;
  for (int round = 0; round < 5; ++round) {
    const auto start = Clock::now();
    std::vector<std::thread> workers;
    for (size_t t = 1; t < threads; ++t)
      workers.emplace_back([&, t] { std::memcpy(dst.data() + t * slice, src.data() + t * slice, slice); });
    std::memcpy(dst.data(), src.data(), slice);
    for (auto& w : workers) w.join();
    asm volatile("" : : "r"(dst.data()) : "memory");
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::max(best, static_cast<double>(slice * threads) / seconds);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  std::string data;
  int repeat = 9;
  std::vector<std::string> terms;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--data" && i + 1 < argc) data = argv[++i];
    else if (a == "--repeat" && i + 1 < argc) repeat = std::max(1, std::atoi(argv[++i]));
    else terms.push_back(a);
  }
  if (data.empty() || terms.empty()) {
    std::fprintf(stderr, "usage: peers_bench --data DIR [--repeat N] TERM...\n");
    return 2;
  }
  const std::string catalogue_path = in_folder(data, "Veltar.sdc");
  set_data_folder(data);
  DDir catalogue;
  if (!catalogue.open(catalogue_path)) {
    std::fprintf(stderr, "peers_bench: cannot read %s\n", catalogue_path.c_str());
    return 2;
  }
  const std::string prefix = in_folder(in_folder(data, "index"), "Veltar");
  TextIndex index;
  if (index.open(prefix + ".wdx", prefix + ".ndx") != IndexStatus::Ok) {
    std::fprintf(stderr, "peers_bench: cannot open the index %s\n", prefix.c_str());
    return 2;
  }
  const size_t threads = TaskPool::shared().width();
  const double bandwidth_one = memcpy_bandwidth(1);
  const double bandwidth_all = threads > 1 ? memcpy_bandwidth(threads) : bandwidth_one;

  for (const std::string& query : terms) {
    const std::u16string term = normalise_query(from_utf8(query));
    CatalogueSearchResult result;
    IndexStatus status = IndexStatus::Ok;
    int64_t walked = 0;
    size_t shown = 0;
    auto run_once = [&] {
      result = CatalogueSearchResult();
      status = full_text_search(catalogue, term, result);
      // The result grid reads each entry's line and hit count.
      for (const TLine* line : result.lines) walked += line != nullptr;
      // The grid's first screen: the hit column of its first rows.
      for (size_t r = 0; r < result.lines.size() && r < 40; ++r)
        shown += result.lines[r]->value_or_empty(catalogue.column_count()).size();
    };
    run_once();
    std::vector<double> times;
    for (int k = 0; k < repeat; ++k) {
      const auto start = Clock::now();
      run_once();
      times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());

    SearchHits hits;
    uint64_t id_sum = 0;
    auto run_index = [&] {
      hits = OpenIndexes::shared().search(prefix + ".wdx", prefix + ".ndx", term);
      hits.for_each([&](uint32_t id, uint32_t count) { id_sum += id + count; });
    };
    run_index();
    std::vector<double> index_times;
    for (int k = 0; k < repeat; ++k) {
      const auto start = Clock::now();
      run_index();
      index_times.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    std::sort(index_times.begin(), index_times.end());
    asm volatile("" : : "r"(id_sum), "r"(shown) : "memory");
    const uint64_t bytes = index.posting_bytes(term);
    std::printf(
        "{\"query\":\"%s\",\"term\":\"%s\",\"status\":%d,\"texts\":%lld,\"hits\":%lld,\"median_us\":%.2f,"
        "\"min_us\":%.2f,\"index_median_us\":%.2f,\"index_min_us\":%.2f,\"index_texts\":%lld,\"posting_bytes\":%llu,\"threads\":%zu,\"floor_one_us\":%.3f,\"floor_threads_us\":%.3f,"
        "\"walked\":%lld}\n",
        bench::json_escape(query).c_str(), bench::json_escape(to_utf8(term)).c_str(), static_cast<int>(status),
        static_cast<long long>(result.text_count), static_cast<long long>(result.hit_count), times[times.size() / 2],
        times.front(), index_times[index_times.size() / 2], index_times.front(),
        static_cast<long long>(hits.text_count), static_cast<unsigned long long>(bytes), threads, bytes / bandwidth_one * 1e6,
        bytes / bandwidth_all * 1e6, static_cast<long long>(walked / (repeat + 1)));
    std::fflush(stdout);
  }
  return 0;
}
