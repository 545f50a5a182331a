#pragma once
// The form of a text (詩, 詞, 曲, 辭賦, 文) as the names of the catalogue
// tree above it give it, and the tune of a 詞 or a 曲 as its title gives it.
// Both are read from names only: a corpus that files its lyrics under a
// collection called 詩集 files them as 詩.
#include <string>
#include <string_view>

namespace corvel {

// The forms, in the order the statistics list them.
inline constexpr std::u16string_view kPoemForm = u"詩";
inline constexpr std::u16string_view kLyricForm = u"詞";
inline constexpr std::u16string_view kSongForm = u"曲";
inline constexpr std::u16string_view kRhapsodyForm = u"辭賦";
inline constexpr std::u16string_view kProseForm = u"文";

// The form the name of a tree node (a collection or a book) marks: the
// first of 詩 詞 曲 辭 賦 文 (in either script) in it, 辭 and 賦 both giving
// 辭賦; "" when the name marks none, so that the node takes its parent's.
std::u16string_view form_marked_by(std::u16string_view name);

// What a title tells of its tune.
struct TitleTune {
  std::u16string tune;        // "" when the title names none
  bool repeats_previous = false;  // 前腔, 幺篇 and the like: the tune of the text before
};

// The tune of a text of `form` (詞 or 曲; none for the others) from its
// title. A 詞 is titled by its tune, perhaps followed by "・", "·", a blank
// or a bracket and a subtitle: the tune is what comes first. A 曲 is titled
// by pieces joined with "・" (the play, the mode, the tune, the first words
// of the lyric): the tune is the last piece that is no lyric (one with
// clause punctuation), no mode (仙呂, 雙調 … alone or before "/") and no
// bare number. A candidate longer than seven characters, a volume (卷…), a
// preface (…序, …提要) or the book's own name is no tune.
TitleTune tune_of_title(std::u16string_view form, std::u16string_view title, std::u16string_view book_name);

}  // namespace corvel
