#pragma once
// The markup formatter: turns one stored text into styled runs, pictures and
// line breaks in a RunSink, recording where every note, line marker and
// search hit lands in the output (character positions of the reading
// control: UTF-16 units, one per line break, one per picture).
//
// Ownership: the formatter owns the note list (kept between passes over the
// same text, so a note keeps its open flag; the caller empties it before
// another text) and the line list (rebuilt by every pass). The hit state
// belongs to the caller; a pass writes the hits' display positions into it.
//
// Hits: a hit colours exactly the stored characters that its term was found
// in, counted in the searchable text of the part (hit_paint.h), so notes,
// variant readings, hidden spans and discarded text before it shift nothing.
// Characters in body, title, note-size and supplementary-glyph text and in
// note labels take the hit colours; in superscript, blue and variant text a
// hit is placed but keeps those colours. A hit's display position is that of
// its first character shown. The text reads the same with and without hits.
//
// Bad input is never an error: an unterminated construct runs to the end of
// the text, an unpaired closing marker pops nothing, a picture that cannot be
// loaded is left out.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "text/hit_paint.h"
#include "text/hit_state.h"
#include "text/run_sink.h"

namespace corvel {

struct NoteRecord {
  std::u16string label;
  bool open = false;
  int32_t start = -1;  // output position of the label; -1 when the note was not shown
  int32_t end = -1;    // one past the label
  std::u16string content;  // as stored, markers included
};

struct LineRecord {
  std::u16string id;
  int32_t position = 0;
  bool current_hit_line = false;  // the current hit carries this line's label
};

// One variant reading as shown: its output range and both readings.
struct VariantRecord {
  int32_t start = 0;  // output position of its first shown character
  int32_t end = 0;    // one past its last
  std::u16string base;     // the base text's reading (底本用字), as stored
  std::u16string revised;  // the revised reading (修訂用字), as stored
};

// How a variant reading is shown: both readings as "[" base ">" revised "]"
// in red (the default), or only one of them, in the text's own style.
enum class VariantChoice { kBoth, kBaseOnly, kRevisedOnly };

struct FormatterSettings {
  std::string data_folder;           // native path of the data folder
  std::u16string picture_folder;     // "<book name>pic", set when a book file is opened
  std::u16string start_line;         // nothing is shown before this line marker; empty: show all
  std::u16string marked_line;        // marks from this line marker on; empty: none
  bool notes_open_by_default = false;  // the show-note-contents setting
  VariantChoice variant_choice = VariantChoice::kBoth;
};

// Colours (Windows layout) the formatter draws with.
namespace formatter_colour {
constexpr uint32_t kNoteLabel = 0xff0000;     // blue
constexpr uint32_t kBlue = 0xff0000;
constexpr uint32_t kVariant = 0x0000ff;       // red
constexpr uint32_t kMarked = 0x4b853a;        // green of the marked range
constexpr uint32_t kCurrentHit = 0xc000ff;
constexpr uint32_t kOtherHit = 0xff0080;
constexpr uint32_t kHitBack = 0x0000ff;
// A unit of a hit that differs from the term (相似檢索, aligned passages).
constexpr uint32_t kCurrentDiffering = 0x008a00;  // green
constexpr uint32_t kOtherDiffering = 0x30a830;    // lighter green
// The ground of a query's span between its terms: pale, and a deeper
// yellow for the current span.
constexpr uint32_t kSpanBack = 0xd8f4ff;
constexpr uint32_t kCurrentSpanBack = 0x80e8ff;
constexpr uint32_t kPlainBack = 0xffffff;     // back colour of the other coloured runs
}  // namespace formatter_colour

class MarkupFormatter {
 public:
  FormatterSettings settings;

  // One pass over text into sink. hits may be null; when it is not null and
  // hits->active, the hits of hits->hits are drawn, and the pass returns
  // the display position of each (in the order of hits->hits, -1 for those
  // that were not shown); otherwise it returns no positions. The hit state
  // is only read: its owner stores the positions where it wants them.
  // `shown`, when it has text's length, is what each stored character is
  // shown as (the text in another script, unit for unit): the markup is
  // read from text, the characters written come from shown. Otherwise the
  // text is shown as stored.
  std::vector<int32_t> format(std::u16string_view text, RunSink& sink, const HitState* hits,
                              std::u16string_view shown = {});

  std::vector<NoteRecord>& notes() { return notes_; }
  const std::vector<LineRecord>& lines() const { return lines_; }
  // The variant readings shown by the last pass, in text order.
  const std::vector<VariantRecord>& variants() const { return variants_; }
  // Output position at the end of the last pass.
  int32_t end_position() const { return end_position_; }

 private:
  std::vector<NoteRecord> notes_;
  std::vector<LineRecord> lines_;
  std::vector<VariantRecord> variants_;
  int32_t end_position_ = 0;
  // The hit painting's buffers, reused from pass to pass.
  HitPaintScratch paint_scratch_;
};

// The path of a picture glyph, or empty when the name would lead outside the
// data folder. A name without "." is a GIF of the shared picture folder;
// otherwise the JPEG of the book's own picture folder.
std::string picture_glyph_path(const std::string& data_folder, std::u16string_view picture_folder,
                               std::u16string_view name);

}  // namespace corvel
