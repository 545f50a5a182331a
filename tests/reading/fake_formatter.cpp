/*
 * Scans marked-up text once from left to right and writes it to an RTF document as styled runs and
 * pictures. Plain characters gather in a buffer that is written out before each marker is handled,
 * so the running output position is current when a line or note records it. Note entries outlive a
 * pass, and their expanded flags decide whether the next pass writes the note contents.
 */
#include "fake_formatter.h"

namespace corvel::testing_reading {

void FakeFormatter::emit_run(std::u16string_view text, int style, bool blue) {
  // Markers that follow each other directly flush an empty buffer, which must add no run.
  if (text.empty()) return;
  if (blue) {
    doc_.AddColoredText(text, style, 0xFF0000, 0xFFFFFF);
  } else {
    doc_.AddText(text, style);
  }
  position_ += static_cast<int>(text.size());
}

void FakeFormatter::Format(std::u16string_view text) {
  ++passes;
  position_ = 0;
  const bool create = notes_.empty();
  size_t note_index = 0;
  int style = 0;
  std::u16string pending;
  // Uses the style in force at the call, so it has to run before a marker changes the style.
  const auto flush = [&] {
    emit_run(pending, style);
    pending.clear();
  };
  for (size_t i = 0; i < text.size();) {
    const std::u16string_view rest = text.substr(i);
    if (rest.starts_with(u"¤L")) {
      flush();
      const size_t close = text.find(u"¤L", i + 2);
      const size_t end = close == std::u16string_view::npos ? text.size() : close;
      // For "¤L0001a01¤L" at i = 0, close is 9, the id is the 7 units from 2, and i moves to 11.
      // With no closing marker the id takes the rest of the text.
      lines_.push_back({std::u16string(text.substr(i + 2, end - i - 2)), position_, false});
      i = close == std::u16string_view::npos ? text.size() : close + 2;
    } else if (rest.starts_with(u"¤#")) {
      flush();
      const size_t hash = text.find(u'#', i + 2);
      const size_t close = text.find(u"§#", i + 2);
      const std::u16string label(text.substr(i + 2, hash - i - 2));
      const std::u16string content(text.substr(hash + 1, close - hash - 1));
      // Entries are matched by order of appearance; openNotes affects only newly made ones, so a
      // reused entry keeps its expanded flag.
      if (create || note_index >= notes_.size()) notes_.push_back({label, openNotes, 0, 0, content});
      TNoteEntry& note = notes_[note_index++];
      note.start = position_;
      emit_run(label, 0, true);
      // Taken before any content is written, so start and end enclose the label alone.
      note.end = position_;
      if (note.expanded) {
        std::u16string shown;
        for (size_t k = 0; k < content.size(); ++k) {
          // Skips both units of a marker: "甲¤s乙§s丙" is shown as "甲乙丙".
          if ((content[k] == u'¤' || content[k] == u'§') && k + 1 < content.size() &&
              (content[k + 1] == u's' || content[k + 1] == u'r')) {
            ++k;
            continue;
          }
          shown += content[k];
        }
        emit_run(shown, 6);
      }
      i = close + 2;
    } else if (rest.starts_with(u"¤@")) {
      flush();
      style = 2;
      i += 2;
    } else if (rest.starts_with(u"§@")) {
      flush();
      style = 0;
      i += 2;
    } else if (rest.starts_with(u"¤G§G")) {
      flush();
      doc_.AddPicture(picturePath, 60, 60);
      position_ += 1;
      i += 4;
    } else {
      // A "¤" or "§" that starts no known marker also lands here as body text.
      pending += text[i++];
    }
  }
  flush();
}

// Format writes with ids 0, 2 and 6: body, title and note content.
void AddTestStyles(TRtfDocument& doc) {
  doc.Reset();
  const std::u16string body = u"Noto Serif CJK TC", title = u"Noto Sans CJK TC";
  doc.AddStyle({.id = 0, .face = body, .charset = 136, .size = 28});
  doc.AddStyle({.id = 1, .face = body, .charset = 136, .size = 28, .superscript = true});
  doc.AddStyle({.id = 8, .face = body, .charset = 136, .size = 28, .textColour = 0xFF0000});
  doc.AddStyle({.id = 7, .face = body, .charset = 136, .size = 28, .textColour = 0xFF0000});
  doc.AddStyle({.id = 2, .face = title, .charset = 136, .size = 36, .bold = true});
  doc.AddStyle({.id = 3, .face = title, .charset = 136, .size = 36, .bold = true, .superscript = true});
  doc.AddStyle({.id = 4, .face = body, .charset = 136, .size = 22});
  doc.AddStyle({.id = 5, .face = body, .charset = 136, .size = 22, .superscript = true});
  doc.AddStyle({.id = 6, .face = body, .charset = 136, .size = 22, .textColour = 0x008000});
  doc.AddStyle({.id = 15, .face = u"Veltar補字", .charset = 136, .size = 28});
  doc.AddStyle({.id = 16, .face = u"Veltar補字", .charset = 136, .size = 22});
  doc.AddStyle({.id = 17, .face = u"Veltar補字", .charset = 136, .size = 36});
}

}  // namespace corvel::testing_reading
