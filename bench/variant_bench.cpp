// 異體字通檢 against the plain full-text search, like for like: the same
// term, the same catalogue and index kept open, the same process and
// threads; the variant search's time includes expanding the term.
//
// Terms are drawn from the corpus: a run of 1 to 4 ideographs at a random
// place of a random text, kept when at least one of its characters has a
// variant form the folding does not already join (otherwise both searches
// do the same work). Each is searched plainly and with its forms, the
// fastest of three runs each; the figures are the medians of the times and
// of the ratios, and the counts of forms.
//
//   variant_bench [--data DIR] [--terms N] [--seed S]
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
#include "chars/script_converter.h"
#include "chars/unihan.h"
#include "chars/variant_search.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/catalogue_search.h"
#include "text/search_alphabet.h"
#include "corpus/results/concordance.h"
#include "text/utf16.h"

using namespace corvel;
using Clock = std::chrono::steady_clock;
using bench::fastest_of_three;
using bench::us_since;

namespace {

double median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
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
      std::fprintf(stderr, "usage: variant_bench [--data DIR] [--terms N] [--seed S]\n");
      return 2;
    }
  }
  std::printf("seed %llu\n", static_cast<unsigned long long>(seed));
  DDir catalogue;
  if (!catalogue.open(data + "/Veltar.sdc")) {
    std::fprintf(stderr, "variant_bench: cannot open %s/Veltar.sdc\n", data.c_str());
    return 1;
  }
  const std::string cache = (std::filesystem::temp_directory_path() / "variant_bench_unihan.idx").string();
  auto index = UnihanIndex::open(UnihanSources{}, cache);
  if (!index) {
    std::fprintf(stderr, "variant_bench: no Unihan data\n");
    return 1;
  }
  std::mt19937_64 random(seed);
  LineTextReader reader(catalogue);
  std::vector<std::u16string> terms;
  int tries = 0;
  while (static_cast<int>(terms.size()) < wanted && ++tries < wanted * 2000) {
    const std::u16string text = reader.text(static_cast<int>(random() % static_cast<uint64_t>(catalogue.line_count())));
    if (text.empty()) continue;
    const size_t length = 1 + random() % 4;
    const size_t at = random() % text.size();
    if (at + length > text.size()) continue;
    const std::u16string piece = text.substr(at, length);
    if (!std::all_of(piece.begin(), piece.end(), is_convertible_unit)) continue;
    const std::u16string term = normalise_query(piece);
    const QueryExpansion e = expand_query(term, *index);
    if (e.forms.size() < 2) continue;
    terms.push_back(term);
  }
  std::vector<double> plain_us, variant_us, ratios, form_counts, expand_us, sum_of_plain_ratios;
  int refused = 0;
  for (const std::u16string& term : terms) {
    CatalogueSearchResult plain;
    full_text_search(catalogue, term, plain);  // the index opened and warm for both
    const double p = fastest_of_three([&] {
      CatalogueSearchResult r;
      full_text_search(catalogue, term, r);
    });
    QueryExpansion e;
    const double v = fastest_of_three([&] {
      e = expand_query(term, *index);
      VariantSearchResult r;
      if (!e.too_many()) variant_full_text_search(catalogue, e.forms, r);
    });
    if (e.too_many()) {
      ++refused;
      continue;
    }
    // The expansion alone, and the plain searches of the forms one after
    // another (what the variant search does besides taking them together).
    expand_us.push_back(fastest_of_three([&] { e = expand_query(term, *index); }));
    double forms_us = 0;
    for (const std::u16string& form : e.forms) {
      CatalogueSearchResult warm;
      full_text_search(catalogue, form, warm);
      forms_us += fastest_of_three([&] {
        CatalogueSearchResult r;
        full_text_search(catalogue, form, r);
      });
    }
    sum_of_plain_ratios.push_back(forms_us / p);
    plain_us.push_back(p);
    variant_us.push_back(v);
    ratios.push_back(v / p);
    form_counts.push_back(static_cast<double>(e.forms.size()));
  }
  std::printf("%zu terms of 1 to 4 characters with variant forms (%d refused: more than %zu forms)\n",
              plain_us.size(), refused, kVariantFormLimit);
  std::printf("forms per term: median %.0f, most %.0f\n", median(form_counts),
              form_counts.empty() ? 0.0 : *std::max_element(form_counts.begin(), form_counts.end()));
  std::printf("plain search: median %.1f us; with the variant forms: median %.1f us; ratio median %.2f, 90th %.2f\n",
              median(plain_us), median(variant_us), median(ratios), [&] {
                std::vector<double> r = ratios;
                std::sort(r.begin(), r.end());
                return r.empty() ? 0.0 : r[r.size() * 9 / 10];
              }());
  // The term of the kind: one common character with a variant.
  std::printf("of which the expansion alone: median %.1f us; the plain searches of every form one after another: "
              "ratio to the plain search median %.2f\n",
              median(expand_us), median(sum_of_plain_ratios));
  for (const char16_t* typed : {u"著", u"鄰", u"着衣"}) {
    const std::u16string term = normalise_query(typed);
    const QueryExpansion e = expand_query(term, *index);
    CatalogueSearchResult plain;
    full_text_search(catalogue, term, plain);
    const double p = fastest_of_three([&] {
      CatalogueSearchResult r;
      full_text_search(catalogue, term, r);
    });
    VariantSearchResult found;
    const double v = fastest_of_three([&] {
      const QueryExpansion again = expand_query(term, *index);
      variant_full_text_search(catalogue, again.forms, found);
    });
    std::printf("%s: %zu forms; plain %lld texts %lld hits in %.1f us; with the forms %lld texts %lld hits in %.1f us "
                "(%.2fx)\n",
                to_utf8(typed).c_str(), e.forms.size(), static_cast<long long>(plain.text_count),
                static_cast<long long>(plain.hit_count), p, static_cast<long long>(found.text_count),
                static_cast<long long>(found.hit_count), v, v / p);
  }
  std::filesystem::remove(cache);
  return 0;
}
