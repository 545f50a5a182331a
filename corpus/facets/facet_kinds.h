#pragma once
// The ways the statistics of a search group its texts, with the names the
// command line and the exports use and the captions the window shows. One
// header owns them: nothing else spells a facet's name or caption.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace corvel {

enum class FacetKind : uint8_t {
  kDynasty = 0,     // the dynasty of the text's (first) attribution, in the author table's historical order
  kCollection = 1,  // the text's place in the catalogue tree: every part below the root, then its book
  kAuthor = 2,      // the author of the text's (first) attribution
  kForm = 3,        // 詩, 詞, 曲, 辭賦 or 文, as the tree's names give it
  kTune = 4,        // the tune (詞牌, 曲牌) of a 詞 or 曲, as its title gives it; most texts have none
};
inline constexpr size_t kFacetKindCount = 5;
inline constexpr std::array<FacetKind, kFacetKindCount> kAllFacetKinds = {
    FacetKind::kDynasty, FacetKind::kCollection, FacetKind::kAuthor, FacetKind::kForm, FacetKind::kTune};

// "dynasty", "collection", "author", "form", "tune".
std::string_view facet_name(FacetKind kind);
// The kind a name names; none for another word.
std::optional<FacetKind> facet_of_name(std::string_view name);
// 朝代, 叢書, 著者, 體裁, 詞牌曲牌.
std::u16string_view facet_caption(FacetKind kind);

inline size_t facet_slot(FacetKind kind) { return static_cast<size_t>(kind); }

}  // namespace corvel
