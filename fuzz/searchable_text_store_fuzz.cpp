// The searchable-text store of a fixed small data folder (the demo data,
// with its indexes): the input is the store. Whatever its bytes, the store
// is refused, or answers with the truth or with none; a wrong answer
// aborts.
#include <cstdlib>
#include <filesystem>

#include "corpus/base/catalogue_paths.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/searchable_text_store_build.h"
#include "corpus/index/text_index.h"
#include "fixture/demo_data.h"
#include "fuzz_file.h"
#include "index_build.h"

namespace {

// Holds the reference the fuzzed store is compared with: a store built from the demo data and
// opened against the same index. Any failed step aborts, so a broken setup cannot pass for a
// refused input. The index is declared before the store, so it is destroyed after it.
struct Fixture {
  corvel::TextIndex index;
  corvel::SearchableTextStore truth;
  Fixture() {
    const std::string folder = corvel::fuzz::scratch_folder() + "/store-fixture";
    const std::string catalogue_path = folder + "/Veltar.sdc";
    corvel::DDir catalogue;
    if (!corvel::fixture::write_demo_data(folder, nullptr) || !catalogue.open(catalogue_path) ||
        !corvel::build_catalogue_indexes(catalogue, nullptr, nullptr))
      std::abort();
    // The empty suffix selects the index pair that is opened below; store and index must belong
    // together.
    const std::string posting_file = corvel::index_posting_file(catalogue_path, "");
    const std::string store = corvel::searchable_text_store_beside(posting_file);
    if (!corvel::build_searchable_text_store(catalogue_path, store) ||
        index.open(corvel::index_word_file(catalogue_path, ""), posting_file) != corvel::IndexStatus::Ok ||
        truth.open(store, index) != corvel::SearchableTextStore::OpenResult::kOk)
      std::abort();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Built in the first call and kept for the life of the process, as building it for each input
  // would be slow.
  static Fixture fixture;
  // Lies outside store-fixture, so the reference store is not overwritten.
  const std::string path = corvel::fuzz::write_input("index/Fuzzed.stx", data, size);
  corvel::SearchableTextStore store;
  if (store.open(path, fixture.index) != corvel::SearchableTextStore::OpenResult::kOk) return 0;
  if (store.text_count() != fixture.truth.text_count()) std::abort();
  // Runs one past the last text on purpose: with 3 texts, t goes from 0 to 3, and both stores must
  // agree there too.
  for (uint32_t t = 0; t <= store.text_count(); ++t) {
    if (store.length(t) != fixture.truth.length(t)) std::abort();
    // The check is one-sided: the store may give no units where the reference has some, but units
    // it gives must match. Lengths get no such allowance.
    const std::optional<corvel::UnitCodes> units = store.units(t), want = fixture.truth.units(t);
    if (units) {
      if (!want || units->size() != want->size()) std::abort();
      for (size_t p = 0; p < units->size(); ++p)
        if ((*units)[p] != (*want)[p]) std::abort();
    }
    // Same one-sided rule. The reference is tested for a value before its fields are read.
    const std::optional<corvel::TextBoundaries> b = store.boundaries(t), wb = fixture.truth.boundaries(t);
    if (b && (!wb || b->title_end != wb->title_end || b->body_start != wb->body_start ||
              b->line_starts != wb->line_starts || b->paragraph_starts != wb->paragraph_starts))
      std::abort();
  }
  return 0;
}
