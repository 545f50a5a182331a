#pragma once
// The vocabulary of the stored texts' inline markup and the standard style
// ids the formatter tags its runs with. Every reader and writer of markup
// includes this header, so a marker or a style number is spelt only here.
#include <string_view>

namespace corvel {

// A marker is an opening or a closing character followed by one code
// character ("¤L", "§#"); every other character is text.
inline constexpr char16_t kMarkerOpen = u'\u00A4';   // ¤
inline constexpr char16_t kMarkerClose = u'\u00A7';  // §

// The code characters, as the stored texts use them after a marker.
inline constexpr char16_t kDiscardCode = u'~';        // "¤~": drop the text since the last kept point
inline constexpr char16_t kParagraphEndCode = u'^';   // "¤^": the paragraph ends
inline constexpr char16_t kBreakPairCode = u'p';      // "¤p" … "¤p": a line break, the text before dropped
inline constexpr char16_t kLineCode = u'L';           // "¤L" id "¤L": a printed line begins
inline constexpr char16_t kNoteCode = u'#';           // "¤#" label "#" content "§#"
inline constexpr char16_t kNoteLabelEnd = u'#';       // ends a note's label
inline constexpr char16_t kNoteSizeCode = u'|';       // note-size text
inline constexpr char16_t kTitleCode = u'@';          // title text
inline constexpr char16_t kBlueCode = u'%';           // blue text
inline constexpr char16_t kVariantCode = u'X';        // a variant reading
inline constexpr char16_t kBlockCode = u'g';          // a block set off by line breaks
inline constexpr char16_t kListItemCode = u'l';       // a list item
inline constexpr char16_t kPictureCode = u'G';        // a picture glyph's name
inline constexpr char16_t kNoteSubStyleCode = u's';   // the first sub-style of a note's content
inline constexpr char16_t kRemovedCode = u'&';        // removed without effect

// Whole markers that are looked for as strings.
inline constexpr std::u16string_view kLineMarker = u"\u00A4L";   // both ends of a line identifier
inline constexpr std::u16string_view kNoteEnd = u"\u00A7#";      // end of a note's content
inline constexpr std::u16string_view kPictureEnd = u"\u00A7G";   // end of a picture glyph's name
inline constexpr std::u16string_view kSmallOpen = u"\u00A4u";    // superscript (small) text begins
inline constexpr std::u16string_view kSmallClose = u"\u00A7u";   // ... and ends
inline constexpr std::u16string_view kVariantEnd = u"\u00A7X";   // end of a variant reading
inline constexpr char16_t kVariantSeparator = u'>';            // between its base and revised readings

// Style states of the formatter, which are the style ids of its runs. The
// style set (render/style_set.h) defines a style for each id below except
// 9, 11 and 13.
enum TStandardStyle : int {
  kStyleIdBody = 0,
  kStyleIdBodySuper = 1,
  kStyleIdTitle = 2,
  kStyleIdTitleSuper = 3,
  kStyleIdNote = 4,
  kStyleIdNoteSuper = 5,
  kStyleIdNoteContent = 6,  // green
  // Blue marking ("¤%"): as a state it is drawn in the base style with a
  // blue text colour. The style set defines 7 and 8 alike, the body font in
  // blue.
  kStyleIdBlue = 7,
  kStyleIdBodyBlue = 8,
  // Variant reading ("¤X"): a state only, drawn in the base style in red;
  // no run carries this id.
  kStyleIdVariant = 9,
  // The two sub-spans of an open note's content, "¤s"…"§s" and "¤r"…"§r".
  // The style set defines neither, so the RTF document finds no style index
  // for their runs (−1) and writes them with the first style's attributes;
  // the stored texts give these spans no look of their own.
  kStyleIdNoteSpanS = 11,
  kStyleIdNoteSpanR = 13,
  kStyleIdGlyphBody = 15,   // supplementary glyph font at the body size
  kStyleIdGlyphNote = 16,   // ... at the note size
  kStyleIdGlyphTitle = 17,  // ... at the title size
};

}  // namespace corvel
