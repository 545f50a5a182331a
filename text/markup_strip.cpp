#include "text/markup_strip.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <limits>

#include "text/markup_vocabulary.h"

namespace corvel {
namespace {

constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();

// Sorted positions of one marker (or one character) in the whole text, so
// that "the next occurrence from p inside the current range" is a binary
// search rather than a scan: nested and unterminated constructs would
// otherwise rescan the same text once per level.
struct Positions {
  std::vector<uint32_t> at;
  uint32_t width = 2;
  // First occurrence at or after from that lies wholly before limit.
  uint32_t next(uint32_t from, uint32_t limit) const {
    auto it = std::lower_bound(at.begin(), at.end(), from);
    if (it == at.end() || uint64_t{*it} + width > limit) return kNone;
    return *it;
  }
};

// Pairs each opening marker of a nesting code with the closing marker that
// balances it. The stripping rule (step the next opening and the next
// closing on together while the opening comes first) ends at exactly the
// first closing marker at which the openings and closings after the
// construct's own marker balance, which is what a stack gives in one pass.
struct Nesting {
  std::vector<uint32_t> openings;
  std::vector<uint32_t> match;  // per opening, its closing marker or kNone
  uint32_t closing_for(uint32_t opening) const {
    auto it = std::lower_bound(openings.begin(), openings.end(), opening);
    if (it == openings.end() || *it != opening) return kNone;
    return match[static_cast<size_t>(it - openings.begin())];
  }
};

// The codes that make a construct, and the slots of those with an end marker.
constexpr char16_t kConstructCodes[] = {kNoteSizeCode, kParagraphEndCode, kTitleCode, kListItemCode,
                                        kBlockCode,    kNoteCode,         kBlueCode,  kVariantCode,
                                        kRemovedCode,  kPictureCode,      kNoteSubStyleCode};
// The constructs with an end marker; the last three nest.
constexpr char16_t kClosedCodes[] = {kNoteCode,    kBlockCode,    kListItemCode, kVariantCode, kPictureCode,
                                     kNoteSubStyleCode, kNoteSizeCode, kTitleCode, kBlueCode};
constexpr size_t kFirstNesting = 6;
constexpr size_t kNoSlot = std::size(kClosedCodes);

bool is_construct(char16_t code) { return std::ranges::find(kConstructCodes, code) != std::end(kConstructCodes); }
size_t slot(char16_t code) {
  return static_cast<size_t>(std::ranges::find(kClosedCodes, code) - std::begin(kClosedCodes));
}

// One construct met in the scan: the stretch of it whose text is kept
// (stripped in turn), and where the scan goes on after it.
struct Construct {
  bool keeps_text = false;
  uint32_t text_begin = 0, text_end = 0;
  uint32_t resume = 0;
  uint8_t style = 0;        // what its kept text lies in
  bool paragraph = false;   // a paragraph ends with it (and, for a block, begins)
};

class Stripper {
 public:
  Stripper(std::u16string_view s, VariantReading reading) : s_(s), reading_(reading) { index_markers(); }

  std::vector<KeptRun> run() {
    const uint32_t n = static_cast<uint32_t>(s_.size());
    // A run ends at a construct's marker or at its end: at most two per marker.
    runs_.reserve(2 * markers_ + 1);
    uint32_t i = 0;
    end_ = n;
    for (;;) {
      if (i >= end_) {
        keep(kept_from_, end_);
        if (frames_.empty()) break;
        i = leave_construct();
        continue;
      }
      if (s_[i] != kMarkerOpen || i + 1 >= end_) {
        ++i;
        continue;
      }
      const char16_t code = s_[i + 1];
      if (code == kDiscardCode) {  // the text since the last kept point goes
        kept_from_ = i += 2;
        continue;
      }
      if (!is_construct(code)) {
        ++i;
        continue;
      }
      keep(kept_from_, i);
      i = enter_construct(construct_at(i, code));
    }
    return std::move(runs_);
  }

 private:
  struct Frame {
    uint32_t resume, end;
    uint8_t style;
    bool paragraph;  // a block: a paragraph ends when it does
  };

  void keep(uint32_t from, uint32_t to) {
    if (to <= from) return;
    if (!runs_.empty() && runs_.back().to == from && runs_.back().style == style_ && !paragraph_pending_) {
      runs_.back().to = to;
    } else {
      runs_.push_back({from, to, style_, paragraph_pending_});
    }
    paragraph_pending_ = false;
  }

  // Scanning goes on inside the construct's kept text, or after it.
  uint32_t enter_construct(const Construct& c) {
    paragraph_pending_ = paragraph_pending_ || c.paragraph;
    if (!c.keeps_text) return kept_from_ = c.resume;
    frames_.push_back({c.resume, end_, style_, c.paragraph});
    style_ |= c.style;
    end_ = c.text_end;
    return kept_from_ = c.text_begin;
  }

  uint32_t leave_construct() {
    const Frame f = frames_.back();
    frames_.pop_back();
    paragraph_pending_ = paragraph_pending_ || f.paragraph;
    style_ = f.style;
    end_ = f.end;
    return kept_from_ = f.resume;
  }

  Construct construct_at(uint32_t i, char16_t code) const {
    const uint32_t body = i + 2;
    switch (code) {
      case kNoteCode: return note(body);
      case kNoteSizeCode: case kTitleCode: case kBlueCode: return nested_span(i, code);
      case kBlockCode: case kListItemCode: return block(body, code);
      case kVariantCode: return variant(body);
      case kPictureCode: case kNoteSubStyleCode: return {false, 0, 0, after(closing(code).next(body, end_))};
      default:  // "^" and "&": the marker alone
        return {false, 0, 0, body, 0, code == kParagraphEndCode};
    }
  }

  // The label runs to the first "#"; when that is the one of "§#" the label
  // stops at the note's end, not inside its end marker.
  Construct note(uint32_t body) const {
    const uint32_t close = closing(kNoteCode).next(body, end_);
    const uint32_t hash = hash_.next(body, end_);
    const uint32_t label_end = std::min(end_at(hash), end_at(close));
    const bool kept = label_end > body && s_[body] != u'[';
    return {kept, body, label_end, after(close)};
  }

  Construct nested_span(uint32_t i, char16_t code) const {
    uint32_t close = nesting(code).closing_for(i);
    if (close != kNone && uint64_t{close} + 2 > end_) close = kNone;
    const uint8_t style = code == kTitleCode ? kKeptInTitle : code == kNoteSizeCode ? kKeptInNoteSize : 0;
    return {true, i + 2, end_at(close), after(close), style};
  }

  Construct block(uint32_t body, char16_t code) const {
    const uint32_t close = closing(code).next(body, end_);
    return {true, body, end_at(close), after(close), 0, code == kBlockCode};
  }

  // Only the revised reading, after the first ">", is kept; or, asked for,
  // the base reading before it.
  Construct variant(uint32_t body) const {
    const uint32_t close = closing(kVariantCode).next(body, end_);
    const uint32_t stop = end_at(close);
    const uint32_t gt = gt_.next(body, stop);
    if (reading_ == VariantReading::kBase) return {true, body, gt == kNone ? stop : gt, after(close)};
    if (gt == kNone) return {false, 0, 0, after(close)};
    return {true, gt + 1, stop, after(close)};
  }

  uint32_t end_at(uint32_t marker) const { return marker == kNone ? end_ : marker; }
  uint32_t after(uint32_t marker) const { return marker == kNone ? end_ : marker + 2; }
  const Positions& closing(char16_t code) const { return closings_[slot(code)]; }
  const Nesting& nesting(char16_t code) const { return nestings_[slot(code) - kFirstNesting]; }

  void index_markers() {
    hash_.width = gt_.width = 1;
    std::array<std::vector<uint32_t>, 3> stacks;
    const uint32_t n = static_cast<uint32_t>(s_.size());
    for (uint32_t p = 0; p < n; ++p) {
      const char16_t c = s_[p];
      if (c == kNoteLabelEnd) hash_.at.push_back(p);
      if (c == kVariantSeparator) gt_.at.push_back(p);
      if ((c != kMarkerOpen && c != kMarkerClose) || p + 1 >= n) continue;
      markers_ += c == kMarkerOpen;
      const size_t sl = slot(s_[p + 1]);
      if (sl == kNoSlot) continue;
      if (c == kMarkerClose) closings_[sl].at.push_back(p);
      if (sl < kFirstNesting) continue;
      Nesting& nest = nestings_[sl - kFirstNesting];
      auto& stack = stacks[sl - kFirstNesting];
      if (c == kMarkerOpen) {
        stack.push_back(static_cast<uint32_t>(nest.openings.size()));
        nest.openings.push_back(p);
        nest.match.push_back(kNone);
      } else if (!stack.empty()) {
        nest.match[stack.back()] = p;
        stack.pop_back();
      }
    }
  }

  std::u16string_view s_;
  VariantReading reading_;
  Positions hash_, gt_;
  std::array<Positions, 9> closings_;
  std::array<Nesting, 3> nestings_;

  size_t markers_ = 0;  // opening markers in the text
  std::vector<KeptRun> runs_;
  std::vector<Frame> frames_;
  uint32_t end_ = 0, kept_from_ = 0;
  uint8_t style_ = 0;
  bool paragraph_pending_ = false;
};

}  // namespace

std::vector<KeptRun> strip_markup_runs(std::u16string_view stored, VariantReading reading) {
  if (stored.size() >= kNone) return {};
  return Stripper(stored, reading).run();
}

}  // namespace corvel
