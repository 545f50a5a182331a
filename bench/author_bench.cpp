// Prints the time to build an author table from synthetic catalogue lines,
// to write it as an author index cache and to load it back, and the cache
// size. Usage: author_bench [line count] [folder for the cache]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "corpus/authors/author_build.h"
#include "corpus/authors/author_cache.h"
#include "corpus/authors/dynasty_tables.h"

using namespace corvel;

namespace {

// The steady clock is used because a change of the system time during a run cannot distort the
// difference.
double ms_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Two characters encode n: n % 2000 picks the first, and n / 2000 the second from the 2,000 code
// points after those. For 4001 this gives U+4E01 and U+55D2, and no 譯, since 4001 is not a
// multiple of 3. The two ranges do not overlap, so different n below 4,000,000 give different
// names.
std::u16string name_of(unsigned n) {
  std::u16string s;
  s += static_cast<char16_t>(0x4E00 + n % 2000);
  s += static_cast<char16_t>(0x4E00 + (n / 2000) % 2000 + 2000);
  if (n % 3 == 0) s += u"譯";
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  const size_t count = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 200000;
  const std::filesystem::path folder = argc > 2 ? argv[2] : std::filesystem::temp_directory_path();
  const std::string cache = (folder / "author_bench.ide").string();

  // The fixed seed makes runs with the same line count work on the same lines. Each choice below
  // draws from this one generator, so an added or removed draw changes all the later lines, and
  // the times no longer compare with earlier ones.
  std::mt19937 random(12345);
  const auto dynasties = dynasty_table(kMulYears);
  // The lines live in owned, while lines holds plain pointers to them for the build and the load.
  // Growth of owned moves the unique_ptrs but not the objects, so the pointers stay valid.
  std::vector<std::unique_ptr<TLine>> owned;
  std::vector<TLine*> lines;
  for (size_t i = 0; i < count; ++i) {
    auto line = std::make_unique<TLine>();
    line->append_value(u"題");
    std::u16string field;
    // One to three attributions go into a field, separated by spaces. About a quarter of them name
    // a second person after 共 and half end in (譯), so one may read 【唐】甲共乙(譯).
    const int attributions = 1 + static_cast<int>(random() % 3);
    for (int a = 0; a < attributions; ++a) {
      if (a > 0) field += u' ';
      field += u'【';
      field += dynasties[random() % dynasties.size()].input;
      field += u'】';
      field += name_of(static_cast<unsigned>(random() % 20000));
      if (random() % 4 == 0) {
        field += u'共';
        field += name_of(static_cast<unsigned>(random() % 20000));
      }
      if (random() % 2 == 0) field += u"(譯)";
    }
    line->append_value(std::move(field));
    line->set_index(static_cast<int>(i));
    // The pointer has to be taken before the move below, which leaves line null.
    lines.push_back(line.get());
    owned.push_back(std::move(line));
  }
  const AuthorSource source{lines, AuthorRules{1, kAbAuthor, kMulYears}};

  AuthorTable table;
  AuthorAliasMap aliases;
  auto start = std::chrono::steady_clock::now();
  build_author_table(source, table, aliases);
  const double build_ms = ms_since(start);
  size_t authors = 0;
  for (const DynastyEntry& d : table.dynasties) authors += d.authors.size();

  start = std::chrono::steady_clock::now();
  if (!save_author_cache(cache, table)) {
    std::fprintf(stderr, "cannot write %s\n", cache.c_str());
    return 1;
  }
  const double save_ms = ms_since(start);

  // Loading into a fresh table keeps the built one out of the measurement.
  AuthorTable loaded;
  start = std::chrono::steady_clock::now();
  if (load_author_cache(cache, lines, loaded) != AuthorCacheRead::kLoaded) {
    std::fprintf(stderr, "cannot read %s back\n", cache.c_str());
    return 1;
  }
  const double load_ms = ms_since(start);
  // The size must be read before the cache file is removed.
  const auto bytes = std::filesystem::file_size(cache);
  std::filesystem::remove(cache);

  std::printf("lines %zu, dynasties %zu, authors %zu\n", count, table.dynasties.size(), authors);
  std::printf("build %.1f ms, write cache %.1f ms, load cache %.1f ms, cache %.2f MiB\n", build_ms, save_ms,
              load_ms, static_cast<double>(bytes) / (1024.0 * 1024.0));
  return 0;
}
