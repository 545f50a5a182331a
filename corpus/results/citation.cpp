#include "corpus/results/citation.h"

#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/line_names.h"
#include "text/element.h"

namespace corvel {

std::u16string book_of(const TLine& line) {
  const TBook* book = enclosing_book(&line);
  return book ? book->name() : std::u16string();
}

std::u16string collection_of(const TLine& line) {
  // The chain of parts above the book, the root last; the collection is the
  // one just below the root. Links are acyclic after loading; the bound is
  // a backstop.
  const TElement* below_root = nullptr;
  const TElement* e = enclosing_book(&line);
  for (int steps = 0; e && e->parent() && steps < 4096; ++steps) {
    if (e->parent()->kind() == kPartKind) {
      if (!e->parent()->parent()) break;  // e->parent() is the root
      below_root = e->parent();
    }
    e = e->parent();
  }
  return below_root ? below_root->name() : std::u16string();
}

std::u16string citation(const DirBase& catalogue, const TLine& line, const CitationSource& source) {
  std::u16string out = u"《";
  out += plain_text_title(catalogue, line);
  out += u"》";
  const LineAttribution who = line_attribution(catalogue, line);
  if (!who.author.empty()) {
    out += u"，";
    if (!who.dynasty.empty()) out += u"【" + who.dynasty + u"】";
    out += who.author;
  }
  const std::u16string collection = collection_of(line), book = book_of(line);
  if (!collection.empty() || !book.empty()) {
    out += u"，" + collection;
    if (!collection.empty() && !book.empty() && book != collection) out += u"·";
    if (book != collection) out += book;
  }
  if (!source.first_line.empty()) {
    out += u"，" + source.first_line;
    if (!source.last_line.empty() && source.last_line != source.first_line) out += u"—" + source.last_line;
  }
  if (!source.data_name.empty()) {
    out += u"（" + source.data_name;
    if (!source.data_date.empty()) out += u"，" + source.data_date;
    out += u"）";
  }
  return out + u"。";
}

}  // namespace corvel
