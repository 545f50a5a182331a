/*
 * Builds the caption and status pane texts as UTF-16 by joining fixed words with a number or text
 * from the caller; nothing is kept between calls.
 */
#include "shell/frame_texts.h"

#include "corpus/catalogue/dir_base.h"

namespace corvel {
namespace {
std::u16string decimal(int n) {
  // to_string gives plain ASCII digits, so copying them one by one widens them correctly: 120
  // becomes u"120".
  std::string s = std::to_string(n);
  return std::u16string(s.begin(), s.end());
}
}  // namespace

std::u16string version_text() { return std::u16string(kVersionString) + u" 版"; }

std::u16string product_caption() { return std::u16string(kProductName) + u" " + version_text(); }

std::u16string idle_status_text(const DirBase* status_catalogue) {
  if (!status_catalogue) return u"就緖";
  const TPart* root = status_catalogue->top();
  return root ? root->name() : std::u16string();
}

std::u16string catalogue_pane_text(int line_count) { return u"目録樹表：共" + decimal(line_count) + u"行"; }

std::u16string title_author_pane_text(int data_rows) { return u"經名-著者表：共" + decimal(data_rows) + u"行"; }

std::u16string result_pane_text(const std::u16string& search_status) { return u"檢索結果：" + search_status; }

}  // namespace corvel
