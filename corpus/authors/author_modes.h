#pragma once
// The stored modes that decide how a catalogue reads its author fields.
// Catalogues store them as u32; a catalogue with any other value is refused
// as damaged (its bytes are not a catalogue's), not read as mode 0.

namespace corvel {

// Which dynasty table and fixed dynasty order the author table uses:
// "SIMPLE_YEARS" folds kingdoms into broad periods, "MUL_YEARS" keeps every
// kingdom of a period apart.
enum YearsMode : int { kSimpleYears = 0, kMulYears = 1 };
// "DEFAULT_AUTHOR", or "AB_AUTHOR": an author "甲共乙" is two authors.
enum AuthorMode : int { kDefaultAuthor = 0, kAbAuthor = 1 };

}  // namespace corvel
