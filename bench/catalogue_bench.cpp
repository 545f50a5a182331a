// Opening a corpus-sized catalogue: 300,000 lines in about 4,000 books, with
// column values shaped like the corpus's (serial number, title, block
// number, author with dynasty tag, page, scan reference).
//
// Prints the file size, the time of open + link on one core (target below
// 0.5 s) and the resident memory the loaded catalogue takes (target below
// 3 x the file size). The file is written by a child process, so that the
// memory the writer used is not counted.
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench_support.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/catalogue/catalogue_writer.h"

namespace {
using namespace corvel;

constexpr int kLines = 300000;
constexpr int kBooks = 4000;
constexpr int kParts = 60;

std::u16string ascii(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::u16string digits(int n, int width) {
  std::string s = std::to_string(n);
  if (static_cast<int>(s.size()) < width) s.insert(0, static_cast<size_t>(width) - s.size(), '0');
  return ascii(s);
}

// Deterministic CJK text of the given length.
std::u16string hanzi(uint32_t& seed, int length) {
  static const char16_t kPool[] = u"佛說阿含經論律藏般若波羅蜜多心金剛華嚴法蓮妙大方廣圓覺楞伽維摩詰所問品第卷上中下序";
  constexpr int kPoolSize = sizeof(kPool) / sizeof(kPool[0]) - 1;
  std::u16string s;
  for (int i = 0; i < length; ++i) {
    seed = seed * 1103515245u + 12345u;
    s += kPool[(seed >> 16) % kPoolSize];
  }
  return s;
}

writers::CatalogueRecord corpus_like() {
  static const char16_t* kAuthors[] = {u"【後秦】鳩摩羅什譯", u"【唐】玄奘譯", u"【後秦】佛陀耶舍共竺佛念譯",
                                       u"【東晉】僧伽提婆譯", u"【宋】法天譯", u"【唐】實叉難陀譯"};
  uint32_t seed = 1;
  writers::CatalogueRecord c;
  c.version = 10003;
  c.kind = 1;
  c.title = c.name = u"Veltar";
  c.columns = {u"經號", u"經名", u"篇號", u"著者", u"冊頁", u"藏經頁碼"};
  c.number_column = 0;
  c.title_column = 1;
  c.author_column = 3;
  c.page_column = 4;
  c.scan_column = 5;
  c.parts.resize(kParts + 1);
  c.parts[0].name = u"Veltar";
  for (int p = 1; p <= kParts; ++p) {
    c.parts[0].children.push_back({2, static_cast<uint32_t>(p)});
    c.parts[static_cast<size_t>(p)].name = hanzi(seed, 3) + u"部";
  }
  c.books.resize(kBooks);
  c.lines.reserve(kLines);
  for (int b = 0; b < kBooks; ++b) {
    writers::BookRecord& book = c.books[static_cast<size_t>(b)];
    book.name = u"T" + digits(b + 1, 4);
    book.book_number = b + 1;
    book.entries[0].file = u"T" + digits(b / 60 + 1, 2) + u"\\" + book.name + u".pdf";
    c.parts[static_cast<size_t>(1 + b % kParts)].children.push_back({1, static_cast<uint32_t>(b)});
    const std::u16string title = hanzi(seed, 4 + b % 6) + u"經";
    const std::u16string author = kAuthors[b % 6];
    const int first = b * kLines / kBooks, last = (b + 1) * kLines / kBooks;
    for (int i = first; i < last; ++i) {
      const int in_book = i - first + 1;
      writers::LineRecord l;
      l.name = title + u"卷第" + digits(in_book, 0);
      l.values = {book.name, l.name, digits(in_book, 0), author, digits(1 + in_book * 7, 4),
                  u"T" + digits(b / 60 + 1, 2) + u"n" + digits(b + 1, 4) + u"_p" + digits(1 + in_book * 7, 4) + u"a01"};
      l.book_index = b;
      l.text_number = i;
      book.children.push_back({0, static_cast<uint32_t>(i)});
      c.lines.push_back(std::move(l));
    }
  }
  c.authors.resize(1);
  c.authors[0].name = u"唐";
  c.authors[0].authors.push_back({u"玄奘譯", {}});
  for (int i = 1; i < kLines; i += 6 * kLines / kBooks) c.authors[0].authors[0].lines.push_back({0, static_cast<uint32_t>(i)});
  return c;
}

}  // namespace

int main(int argc, char** argv) {
  // The synthetic catalogue goes into a folder of its own under the one
  // given, so that a data folder given by mistake keeps its catalogue.
  const std::string parent = argc > 1 ? argv[1] : std::filesystem::temp_directory_path().string();
  std::filesystem::create_directories(parent);
  std::string scratch = parent + "/corvel-catalogue-bench-XXXXXX";
  if (!mkdtemp(scratch.data())) {
    std::fprintf(stderr, "catalogue_bench: cannot make a scratch folder in %s\n", parent.c_str());
    return 1;
  }
  const std::string path = scratch + "/Veltar.sdc";

  pid_t child = fork();
  if (child == 0) {
    std::string error;
    _exit(writers::write_catalogue(path, corpus_like(), &error) ? 0 : 1);
  }
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    std::fprintf(stderr, "catalogue_bench: cannot write %s\n", path.c_str());
    return 1;
  }

  cpu_set_t one;
  CPU_ZERO(&one);
  CPU_SET(sched_getcpu() < 0 ? 0 : sched_getcpu(), &one);
  sched_setaffinity(0, sizeof one, &one);

  const double file_mib = static_cast<double>(std::filesystem::file_size(path)) / (1 << 20);
  double best = 1e9;
  long rss_before = 0, rss_after = 0;
  for (int run = 0; run < 3; ++run) {
    auto* dir = new DDir;
    // Memory is measured on the first run only: later runs reuse the heap
    // the first one freed.
    if (run == 0) rss_before = bench::resident_kib();
    auto t0 = std::chrono::steady_clock::now();
    bool ok = dir->open(path);
    auto t1 = std::chrono::steady_clock::now();
    if (run == 0) rss_after = bench::resident_kib();
    if (!ok || dir->line_count() != kLines) {
      std::fprintf(stderr, "catalogue_bench: open failed\n");
      return 1;
    }
    best = std::min(best, std::chrono::duration<double>(t1 - t0).count());
    delete dir;
  }
  const double loaded_mib = static_cast<double>(rss_after - rss_before) / 1024;
  std::printf("catalogue: %d lines, %d books, %.1f MiB on disk\n", kLines, kBooks, file_mib);
  std::printf("open + link (one core, best of 3): %.3f s (target < 0.5 s)\n", best);
  std::printf("resident memory of the loaded catalogue: %.1f MiB = %.2f x file size (target < 3)\n", loaded_mib,
              loaded_mib / file_mib);
  // Where the memory goes: the fixed in-memory form of a line (its values
  // share one buffer), against the line's stored size.
  std::printf("per line: %.0f bytes on disk, %.0f bytes resident (TLine %zu)\n", file_mib * (1 << 20) / kLines,
              loaded_mib * (1 << 20) / kLines, sizeof(TLine));
  std::filesystem::remove_all(scratch);
  return 0;
}
