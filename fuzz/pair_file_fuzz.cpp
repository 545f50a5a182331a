// The pair file (.pdx) of a fixed small index: the input is the pair file.
// Whatever its bytes, every phrase answers exactly as it does from the
// units' lists alone (the file is refused, set aside, or right); a
// difference aborts.
#include <cstdlib>
#include <cstring>

#include "corpus/index/text_index.h"
#include "fuzz_file.h"
#include "pair_file_fixture.h"

namespace {

struct Fixture {
  std::string words, postings;
  std::vector<std::u16string> queries = corvel::fuzz::pair_fixture_queries();
  Fixture() {
    words = corvel::fuzz::scratch_folder() + "/index/Fixture.wdx";
    postings = corvel::fuzz::scratch_folder() + "/index/Fixture.ndx";
    if (!corvel::fuzz::write_pair_fixture(words, postings)) std::abort();
  }
};

void expect_same(corvel::TextIndex& index, std::u16string_view q) {
  corvel::SearchOptions without;
  without.use_side_data = false;
  const std::optional<corvel::PostingList> a = index.search(q), b = index.search(q, without);
  if (a.has_value() != b.has_value()) std::abort();
  if (!a) return;
  if (a->text_count() != b->text_count() || a->total_positions() != b->total_positions()) std::abort();
  for (auto i = a->begin(), j = b->begin(); i != a->end(); ++i, ++j)
    if ((*i).text_id != (*j).text_id || !std::equal((*i).positions.begin(), (*i).positions.end(),
                                                     (*j).positions.begin(), (*j).positions.end()))
      std::abort();
  corvel::SearchHits ha, hb;
  if (index.search_counts(q, ha) != index.search_counts(q, hb, without) || ha.text_count != hb.text_count ||
      ha.hit_count != hb.hit_count)
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Fixture fixture;
  const std::string pairs = corvel::fuzz::write_input("index/Fixture.pdx", data, size);
  corvel::TextIndex index;
  if (index.open(fixture.words, fixture.postings) != corvel::IndexStatus::Ok) std::abort();
  (void)index.attach_pair_file(pairs);
  for (const std::u16string& q : fixture.queries) {
    expect_same(index, q);
    (void)index.estimate(q);
  }
  if (index.status() != corvel::IndexStatus::Ok) std::abort();
  return 0;
}
