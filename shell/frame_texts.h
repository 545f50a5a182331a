#pragma once
// The fixed texts the main frame shows: its caption and the status panes.
#include <string>

namespace corvel {

class DirBase;

inline constexpr const char16_t* kProductName = u"Veltar續Veltar全文檢索系統";
inline constexpr const char16_t* kVersionString = u"1.1.2.08";

// "Veltar續Veltar全文檢索系統 1.1.2.08 版": the caption, and the heading of
// the about box.
std::u16string product_caption();
// "1.1.2.08 版"
std::u16string version_text();

// Pane 0 when nothing else is shown there: the name of the catalogue's root
// part ("" when it has none), or "就緖" without a catalogue.
std::u16string idle_status_text(const DirBase* status_catalogue);

// Pane 1 once the corpus is open: "目録樹表：共%d行".
std::u16string catalogue_pane_text(int line_count);
// Pane 2 with the title-author page active: "經名-著者表：共%d行".
std::u16string title_author_pane_text(int data_rows);
// Pane 2 with the result page active: "檢索結果：" + the search status.
std::u16string result_pane_text(const std::u16string& search_status);

}  // namespace corvel
