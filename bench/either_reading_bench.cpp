// The search in either reading of the variant sites against the plain
// (revised-reading) search, like for like: the same terms, catalogue,
// index kept open, process and threads, the side data opened once before.
//
// Terms: half are phrases of 2 or 3 units around a real variant site, in
// its base or its revised reading (what a reader of the base text looks
// for); half are phrases of 1 to 3 units drawn from anywhere in the texts.
// Each is searched plainly, in the base reading and in either, the fastest
// of three runs each; the figures are the medians of the times and of the
// ratios. The side data's build and open times are printed first.
//
//   either_reading_bench [--data DIR] [--terms N] [--seed S]
//     DIR defaults to build/release/corpus-data/data. The seed is taken from
//     the clock and printed; --seed repeats a run.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench_support.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "corpus/results/concordance.h"
#include "corpus/results/reading_search.h"
#include "text/search_alphabet.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;
using bench::fastest_of_three;
using bench::us_since;

namespace {

double quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(q * static_cast<double>(v.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  std::string data = "build/release/corpus-data/data";
  int wanted = 200;
  uint64_t seed = static_cast<uint64_t>(Clock::now().time_since_epoch().count());
  for (int i = 1; i < argc; ++i) {
    if (!std::strcmp(argv[i], "--data") && i + 1 < argc) data = argv[++i];
    else if (!std::strcmp(argv[i], "--terms") && i + 1 < argc) wanted = std::atoi(argv[++i]);
    else if (!std::strcmp(argv[i], "--seed") && i + 1 < argc) seed = std::strtoull(argv[++i], nullptr, 10);
    else {
      std::fprintf(stderr, "usage: either_reading_bench [--data DIR] [--terms N] [--seed S]\n");
      return 2;
    }
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  DDir catalogue;
  if (!catalogue.open(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "either_reading_bench: cannot open %s/Veltar.sdc\n", data.c_str());
    return 1;
  }
  auto t = Clock::now();
  size_t read = 0;
  const std::shared_ptr<const BaseReadings> built = BaseReadings::build(catalogue, &read);
  std::printf("side data built from the texts: %.0f ms (%zu texts read, %zu with variant sites)\n", us_since(t) / 1000,
              read, built->texts().size());
  const std::vector<uint8_t> bytes = built->file_bytes(1);
  t = Clock::now();
  const std::shared_ptr<const BaseReadings> readings = BaseReadings::from_file(bytes, 1);
  std::printf("side data read back and checked: %.1f ms (%.1f MB)\n", us_since(t) / 1000,
              static_cast<double>(bytes.size()) / 1e6);

  std::mt19937_64 random(seed);
  std::vector<std::u16string> terms;
  const auto& texts = readings->texts();
  LineTextReader reader(catalogue);
  while (static_cast<int>(terms.size()) < wanted && !texts.empty()) {
    if (terms.size() % 2 == 0) {
      // Around a site: a place where the two readings differ.
      const BaseReadings::Text& text = texts[random() % texts.size()];
      const BaseReadings::Reading& r = random() % 2 ? text.base : text.revised;
      const BaseReadings::Reading& other = &r == &text.base ? text.revised : text.base;
      std::vector<size_t> sites;
      for (size_t p = 0; p < r.size(); ++p)
        if (p >= other.size() || r.first_source[p] != other.first_source[p]) sites.push_back(p);
      if (sites.empty()) continue;
      const size_t at = sites[random() % sites.size()];
      const size_t length = 2 + random() % 2;
      const size_t from = at >= length - 1 ? at - (random() % length) : 0;
      if (from + length > r.size()) continue;
      std::u16string term;
      for (size_t p = from; p < from + length; ++p) term += r.unit(p);
      terms.push_back(term);
    } else {
      const std::u16string text = reader.text(static_cast<int>(random() % static_cast<uint64_t>(catalogue.line_count())));
      const std::u16string searchable = normalise_query(text);
      if (searchable.size() < 4) continue;
      const size_t length = 1 + random() % 3;
      const size_t at = random() % (searchable.size() - length);
      const std::u16string term = normalise_query(searchable.substr(at, length));
      if (term.size() == length) terms.push_back(term);
    }
  }
  std::vector<double> plain_us, base_us, either_us, base_ratio, either_ratio;
  ReadingHits split;
  for (const std::u16string& term : terms) {
    CatalogueSearchResult warm;
    full_text_search(catalogue, term, warm);
    const double p = fastest_of_three([&] {
      CatalogueSearchResult r;
      full_text_search(catalogue, term, r);
    });
    const double b = fastest_of_three([&] {
      ReadingSearchResult r;
      reading_full_text_search(catalogue, term, SearchReading::kBase, *readings, r);
    });
    ReadingSearchResult either;
    const double e = fastest_of_three([&] {
      either = ReadingSearchResult();
      reading_full_text_search(catalogue, term, SearchReading::kEither, *readings, either);
    });
    split += either.total;
    plain_us.push_back(p);
    base_us.push_back(b);
    either_us.push_back(e);
    base_ratio.push_back(b / p);
    either_ratio.push_back(e / p);
  }
  std::printf("%zu terms (half around variant sites); hits in either reading: %u in both, %u base only, %u revised "
              "only\n",
              terms.size(), split.both, split.base_only, split.revised_only);
  std::printf("plain (revised) search: median %.1f us\n", quantile(plain_us, 0.5));
  std::printf("base reading: median %.1f us, ratio to plain median %.2f, 90th %.2f\n", quantile(base_us, 0.5),
              quantile(base_ratio, 0.5), quantile(base_ratio, 0.9));
  std::printf("either reading: median %.1f us, ratio to plain median %.2f, 90th %.2f; to the base reading median %.2f\n",
              quantile(either_us, 0.5), quantile(either_ratio, 0.5), quantile(either_ratio, 0.9),
              quantile(either_us, 0.5) / std::max(quantile(base_us, 0.5), 1e-9));
  return 0;
}
