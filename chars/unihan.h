#pragma once
// What the Unicode Han database (Debian's unicode-data: Unihan_*.txt.bz2,
// Blocks.txt) and CHISE (Debian's chise-db: the ideographic-structure
// table) say of one character, for the character card and the search of
// variant forms.
//
// The sources are large and compressed; they are read once, when a
// character is first asked about, into an index file in the cache folder
// (unihan_index_file()), which later runs open in a few milliseconds. The
// index records the size and time of every source it was built from and a
// hash of its own bytes (corpus/base/checked_blocks.h): an index that does
// not match its sources, or whose bytes do not check, is built again, so a
// damaged cache never changes an answer.
//
// Only the fields the program shows are kept: the radical and strokes, the
// readings, the definition, the variant fields and the components.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace corvel {

// The variant fields of Unihan_Variants.txt the program uses.
enum class VariantKind : uint8_t {
  kZ = 0,                    // kZVariant: the same character, another glyph
  kSemantic = 1,             // kSemanticVariant
  kSpecializedSemantic = 2,  // kSpecializedSemanticVariant
  kTraditional = 3,          // kTraditionalVariant
  kSimplified = 4,           // kSimplifiedVariant
};
inline constexpr int kVariantKindCount = 5;
// "kZVariant" …; the Unihan field's name.
const char* variant_field_name(VariantKind kind);

struct UnihanEntry {
  char32_t code_point = 0;
  std::string rs_unicode;     // kRSUnicode as given: "46.7", several separated by blanks
  int total_strokes = 0;      // the first value of kTotalStrokes; 0 when none
  std::string mandarin;       // kMandarin
  std::string cantonese;      // kCantonese
  std::string tang;           // kTang
  std::string japanese_on;    // kJapaneseOn
  std::string korean;         // kKorean
  std::string definition;     // kDefinition
  std::vector<char32_t> variants[kVariantKindCount];  // by VariantKind, as listed
  std::u16string components;  // an ideographic description sequence from CHISE; "" when it has none
};

// One character that names another in one of its variant fields.
struct NamingVariant {
  char32_t code_point;
  VariantKind kind;
};

struct UnihanSources {
  std::string unicode_folder = "/usr/share/unicode";
  std::string chise_structure = "/usr/lib/xemacs-21.4.15/etc/chise-db/feature/ideographic-structure";
};

class UnihanIndex {
 public:
  // Opens the index file, building it from the sources first when it is
  // missing, does not match them, or does not check. Null, with a message
  // in *error when given, when the Unihan sources cannot be read (CHISE is
  // optional: without it no character has components). A cache file that
  // cannot be written is no error: the index is then kept in memory only.
  static std::unique_ptr<UnihanIndex> open(const UnihanSources& sources, const std::string& index_file,
                                           std::string* error = nullptr);
  ~UnihanIndex();
  UnihanIndex(const UnihanIndex&) = delete;
  UnihanIndex& operator=(const UnihanIndex&) = delete;

  // Whether this open built the index (rather than reading the file).
  bool built() const;
  size_t entry_count() const;

  // The entry of a code point; none when Unihan has no entry for it. With
  // kVariantsOnly only the code point and the variant fields are filled in
  // (what the variant search reads, several times faster).
  enum class Fields { kAll, kVariantsOnly };
  std::optional<UnihanEntry> find(char32_t code_point, Fields fields = Fields::kAll) const;
  // The characters whose variant fields name code_point (the other
  // direction of find's variants), by code point then kind.
  std::vector<NamingVariant> naming(char32_t code_point) const;
  // The Unicode block of a code point ("CJK Unified Ideographs"); "" when
  // it lies in none.
  std::string block_of(char32_t code_point) const;

 private:
  struct Impl;
  explicit UnihanIndex(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// $XDG_CACHE_HOME/corvel/unihan.idx (~/.cache/corvel when XDG_CACHE_HOME is
// unset, empty or relative); "" without a home.
std::string unihan_index_file();

// The process-wide index over the installed sources and the cache file,
// opened on first use and kept; null (and again null on every later call)
// when the sources cannot be read. Safe to call from any thread.
const UnihanIndex* shared_unihan();

}  // namespace corvel
