/*
 * Gives a text's line and paragraph starts by its id, asking the store first and working them out
 * from the text when the store gives none. Two counters record which source answered.
 */
#include "query/query_boundaries.h"

#include "corpus/catalogue/dir_base.h"
#include "corpus/index/searchable_text_store.h"
#include "text/searchable_text.h"

namespace corvel {

StoreOrTextBoundaries::StoreOrTextBoundaries(const SearchableTextStore* store, const DirBase* catalogue)
    : store_(store && store->is_open() ? store : nullptr), catalogue_(catalogue) {
  // The reader exists only when there is a catalogue, so testing the reader in boundaries() also
  // covers the catalogue pointer used beside it.
  if (catalogue_) reader_.emplace(*catalogue_);
}

std::optional<TextBoundaries> StoreOrTextBoundaries::boundaries(uint32_t text) {
  if (store_) {
    // A store found damaged answers none from then on: the texts answer.
    if (std::optional<TextBoundaries> b = store_->boundaries(text)) {
      ++from_store_;
      return b;
    }
  }
  // The id is compared unsigned with the line count before it is narrowed to int for the reader.
  if (!reader_ || text >= static_cast<uint32_t>(catalogue_->line_count())) return std::nullopt;
  const SearchableText searchable(reader_->text(static_cast<int>(text)));
  TextBoundaries b;
  b.title_end = searchable.title_end();
  b.body_start = searchable.body_start();
  b.line_starts = searchable.line_starts();
  b.paragraph_starts = searchable.paragraph_starts();
  ++from_texts_;
  return b;
}

std::string StoreOrTextBoundaries::describe() const {
  if (store_ && catalogue_) return "the searchable-text store (the texts where it cannot answer)";
  if (store_) return "the searchable-text store";
  if (catalogue_) return "the texts (no searchable-text store)";
  return "none";
}

}  // namespace corvel
