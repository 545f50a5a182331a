/*
 * Makes a tree caption from the element's name; a book with no entries keeps its name unmarked.
 */
#include "shell/tree/tree_caption.h"

#include "text/element.h"

namespace corvel {

std::u16string element_caption(const TElement& e) {
  std::u16string caption = e.name();
  if (e.kind() == kBookKind) {
    const auto& book = static_cast<const TBook&>(e);
    if (book.entry_count() > 0 && book.entry(0).missing) caption += u"(缺)";
  }
  return caption;
}

}  // namespace corvel
