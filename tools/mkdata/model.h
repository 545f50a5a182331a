#pragma once
// The corpus as the builder sees it before anything is written: collections
// made of parts, books and catalogue lines, each text line carrying the text
// it stands for in a neutral form (no markup yet).
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace corvel::mkdata {

// A single-character difference between the base edition and another one,
// at code-unit offset `at` of the paragraph; `base` is the base reading.
struct Variant {
  size_t at = 0;
  std::u16string base;
  std::u16string revised;
};

struct Paragraph {
  std::u16string text;
  std::vector<Variant> variants;  // ascending `at`, non-overlapping
  // In a set of poems printed as one text (帝京篇十首): the number of the
  // poem that begins with this paragraph (其一 is 1); 0 for any other.
  int poem_of_set = 0;
};

struct Note {
  std::u16string label;  // shown as the clickable label
  std::u16string content;
};

struct Text {
  std::u16string title;
  std::u16string author_field;  // "【唐】李白", empty when the text has no author
  std::u16string biography;     // note on the attribution
  std::u16string prologue;      // preface printed in note size before the body
  std::vector<Paragraph> paragraphs;
  std::vector<Note> notes;      // source notes, after the body
};

// One catalogue row. A heading line groups child lines; it may carry a text of
// its own (the preface of a book) or none (its block is its first child's).
struct CatLine {
  std::u16string title;
  bool heading = false;
  bool has_text = false;
  Text text;
  std::vector<CatLine> children;
};

struct VolumeEntry {
  std::u16string name;
  std::u16string note;
};

struct Book {
  std::u16string name;  // also the stem of its book text file
  // When true, lines[0] is a heading line holding the book's preface and the
  // book's own texts start at lines[1].
  bool leading_heading = false;
  std::vector<VolumeEntry> entries;  // at least one
  std::vector<CatLine> lines;
  // A book of a large collection may be read only when it is rendered, so
  // that the corpus is not held whole: read_lines() then gives its lines
  // (throwing SourceError as the loader does), and `lines` stays empty
  // until then. Its lines are all text lines, planned_lines of them.
  std::function<std::vector<CatLine>()> read_lines;
  uint32_t planned_lines = 0;
};

struct Part {
  std::u16string name;
  std::vector<Part> parts;  // listed before the books
  std::vector<Book> books;
};

struct Corpus {
  Part root;
  // Authors the two Tang editions name differently (base name → other name).
  std::map<std::u16string, std::u16string> tang_author_pairs;
  // Base-edition poems, how many found their counterpart, and the other
  // edition's poems left over for the supplement.
  size_t tang_base = 0, tang_collated = 0, tang_supplement = 0;
  // Characters of the base edition restored from their ASCII codes, and
  // differences in script only (no variant readings).
  size_t tang_restored = 0, tang_script_only = 0;
};

}  // namespace corvel::mkdata
