#include "text/fold.h"

namespace corvel {

// Generated from OpenCC's single-character t2s conversion by
// scripts/gen_fold_table.py; regenerate rather than edit.
const char16_t kFoldTable[kFoldTableSize] = {
#include "text/fold_table.inc"
};

std::u16string fold(std::u16string_view s) {
  std::u16string out(s);
  fold_in_place(out);
  return out;
}

void fold_in_place(std::u16string& s) {
  for (char16_t& c : s) c = fold_unit(c);
}

}  // namespace corvel
