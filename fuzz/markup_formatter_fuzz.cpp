// The markup formatter on any stored text, its runs written into the RTF
// document, with a highlight term whose hits it must place.
#include "render/rtf_document.h"
#include "render/rtf_run_sink.h"
#include "text/hit_state.h"
#include "text/markup_formatter.h"
#include "text/searchable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string text(size / 2, u'\0');
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  corvel::TRtfDocument document;
  corvel::RtfRunSink sink(document);
  corvel::MarkupFormatter formatter;
  formatter.format(text, sink, nullptr);
  // Open every note and run again, as the pane does when notes are opened.
  for (auto& note : formatter.notes()) note.open = true;
  document.ClearObjects();
  formatter.format(text, sink, nullptr);
  (void)document.GetRtf();
  // Hits at offsets that may or may not exist in the text.
  corvel::HitState hits;
  hits.active = true;
  hits.term = u"天地";
  for (int32_t offset : {0, 1, 7, 64, 1 << 20}) {
    corvel::HitRecord hit;
    hit.offset = offset;
    hits.hits.push_back(hit);
  }
  document.ClearObjects();
  formatter.format(text, sink, &hits);
  const corvel::SearchableText searchable(text);
  (void)corvel::locate_hits(searchable, u"天");
  (void)corvel::searchable_string(text);
  return 0;
}
