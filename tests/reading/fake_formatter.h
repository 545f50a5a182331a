#pragma once
// A small stand-in for the markup formatter, enough to drive the pane: it
// knows "¤L" id "¤L" line markers, "¤#" label "#" content "§#" notes, "¤@"
// … "§@" titles and "¤G§G" pictures; every other character is body text.
// Like the real formatter it counts one output position per UTF-16 unit,
// paragraph break and picture, keeps note entries across passes, and shows
// an expanded note's content itself, its "¤s"/"§s" markers dropped.
#include <string>

#include "render/reading_formatter.h"
#include "render/rtf_document.h"

namespace corvel::testing_reading {

class FakeFormatter : public TReadingFormatter {
 public:
  explicit FakeFormatter(TRtfDocument& doc) : doc_(doc) {}

  void Format(std::u16string_view text) override;
  std::vector<TNoteEntry>& Notes() override { return notes_; }
  std::vector<TLineEntry>& Lines() override { return lines_; }

  bool openNotes = false;       // the show-note-contents setting
  std::u16string picturePath;   // the picture "¤G§G" adds
  int passes = 0;

 private:
  void emit_run(std::u16string_view text, int style, bool blue = false);

  TRtfDocument& doc_;
  std::vector<TNoteEntry> notes_;
  std::vector<TLineEntry> lines_;
  int position_ = 0;
};

// The twelve standard styles on fonts that are installed here.
void AddTestStyles(TRtfDocument& doc);

}  // namespace corvel::testing_reading
