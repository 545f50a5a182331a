// The query language's parser on any typed text (UTF-16LE): it parses, or
// refuses with a place inside the text and a reason; what it parses prints
// back as a query that parses to the same print; and a parsed query's spans
// in a short poem lie inside the poem, each with at least one unit.
#include <cstdlib>
#include <string>

#include "query/query_hits.h"
#include "query/query_parser.h"
#include "text/searchable_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::u16string typed(size / 2, u'\0');
  for (size_t i = 0; i < typed.size(); ++i) typed[i] = static_cast<char16_t>(data[2 * i] | data[2 * i + 1] << 8);
  const corvel::ParsedQuery parsed = corvel::parse_query(typed);
  if (!parsed.query) {
    if (parsed.error.position > typed.size() || parsed.error.message.empty()) std::abort();
    return 0;
  }
  const std::u16string printed = corvel::query_text(*parsed.query);
  const corvel::ParsedQuery again = corvel::parse_query(printed);
  if (!again.query || corvel::query_text(*again.query) != printed) std::abort();
  static const corvel::SearchableText poem(u"白日依山盡，黃河入海流。欲窮千里目，更上一層樓。");
  const corvel::QueryHitFinder finder(*parsed.query);
  for (const corvel::FoundSpan& span : finder.find(poem))
    if (span.length == 0 || span.first + span.length > poem.unit_count()) std::abort();
  return 0;
}
