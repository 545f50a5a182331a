/*
 * Opens a catalogue's full-text index on demand and pairs it with the store its keeper offers, or
 * with a message telling the user why a search cannot run.
 */
#include "corpus/similar/similar_source.h"

#include "corpus/base/catalogue_paths.h"
#include "corpus/index/searchable_text_store.h"
#include "corpus/index/text_index.h"
#include "corpus/similar/similar_search.h"

namespace corvel {

SimilarSource::SimilarSource() : store_(std::make_unique<KeptSearchableTextStore>()) {}
// Defined here, where TextIndex is a complete type, as unique_ptr needs to delete it.
SimilarSource::~SimilarSource() = default;

void SimilarSource::forget() {
  index_.reset();
  path_.clear();
  store_ = std::make_unique<KeptSearchableTextStore>();
}

SimilarSource::Ready SimilarSource::for_catalogue(const std::string& catalogue_path) {
  Ready ready;
  // An index whose status has left Ok is reopened even for the same path; index pointers handed
  // out before are then no longer valid.
  if (catalogue_path != path_ || (index_ && index_->status() != IndexStatus::Ok)) {
    index_.reset();
    path_ = catalogue_path;
  }
  if (!index_) {
    auto index = std::make_unique<TextIndex>();
    if (index->open(index_word_file(catalogue_path, ""), index_posting_file(catalogue_path, "")) != IndexStatus::Ok) {
      // index_ stays empty, so the next call tries again.
      ready.problem = u"全文索引打不開，不能做相似檢索";
      return ready;
    }
    index_ = std::move(index);
  }
  ready.index = index_.get();
  ready.store = store_->for_catalogue(catalogue_path);
  if (!ready.store)
    ready.problem = u"相似檢索要用全文索引旁的檢索文本（Veltar.stx），現在沒有可用的（缺少、不合或已損壞）："
                    u"程式正在背景重新建立，建好後再試";
  return ready;
}

}  // namespace corvel
