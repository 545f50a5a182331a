// The author index cache (.ide), read against a small line list, with and
// without a stamp to match.
#include <memory>
#include <vector>

#include "corpus/authors/author_cache.h"
#include "fuzz_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Both lists outlive the call, so the lines are built once; `lines` holds bare pointers to what
  // `owned` keeps alive.
  static std::vector<std::unique_ptr<corvel::TLine>> owned;
  static std::vector<corvel::TLine*> lines;
  if (lines.empty()) {
    for (const char16_t* field : {u"【唐】甲", u"【宋】乙共丙", u"【唐】甲_【某朝】丁"}) {
      auto line = std::make_unique<corvel::TLine>();
      line->append_value(u"題");
      line->append_value(field);
      // Taken before the push, so each index equals the line's position: 0, 1, 2.
      line->set_index(static_cast<int>(lines.size()));
      lines.push_back(line.get());
      owned.push_back(std::move(line));
    }
  }
  const std::string path = corvel::fuzz::write_input("base/VeltarAuthor.ide", data, size);
  corvel::AuthorTable table;
  (void)corvel::load_author_cache(path, lines, table);
  // Built from the same lines the cache is loaded against.
  const corvel::AuthorCacheStamp stamp =
      corvel::author_cache_stamp(corvel::AuthorSource{lines, corvel::AuthorRules{1, corvel::kAbAuthor, corvel::kSimpleYears}});
  // A table of its own, so nothing from the load without a stamp carries over.
  corvel::AuthorTable stamped;
  (void)corvel::load_author_cache(path, lines, stamped, &stamp);
  return 0;
}
