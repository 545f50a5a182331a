// Every prefix of each data file, and the file with each byte flipped, must
// open or fail cleanly: no crash, no hang, and no memory beyond a small
// multiple of the file's size.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>

#include "corpus/texts/book_text.h"
#include "corpus/catalogue/dir_base.h"
#include "corpus/texts/text_store.h"
#include "test_files.h"
#include "corpus/catalogue/catalogue_writer.h"
#include "corpus/texts/text_writers.h"

// ---- allocation accounting for the whole process ----
namespace {
// Counts the bytes asked for, without the headers. Both counters are constant-initialised, so
// allocations made before main already find them ready.
std::atomic<size_t> g_live{0};
std::atomic<size_t> g_peak{0};
// More than a size_t needs, so that the pointer handed out keeps the 16-byte alignment malloc
// gives on 64-bit Linux.
constexpr size_t kHeader = 16;

void* counted_alloc(size_t n) {
  void* p = std::malloc(n + kHeader);
  if (!p) return nullptr;
  *static_cast<size_t*>(p) = n;
  // fetch_add returns the value before the addition, so n is added again to get the new total.
  size_t live = g_live.fetch_add(n) + n;
  size_t peak = g_peak.load();
  // A failed exchange reloads peak, so the loop ends once this total is stored or another thread
  // has stored one at least as high.
  while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
  }
  return static_cast<char*>(p) + kHeader;
}

// Steps back over the header to the pointer malloc returned and reads the size there. It may only
// be given pointers from counted_alloc, which is why the new and delete forms below are replaced
// together.
void counted_free(void* p) {
  if (!p) return;
  char* base = static_cast<char*>(p) - kHeader;
  g_live.fetch_sub(*reinterpret_cast<size_t*>(base));
  std::free(base);
}
}  // namespace

void* operator new(size_t n) {
  if (void* p = counted_alloc(n)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t n) { return operator new(n); }
void* operator new(size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void* operator new[](size_t n, const std::nothrow_t&) noexcept { return counted_alloc(n); }
void operator delete(void* p) noexcept { counted_free(p); }
void operator delete[](void* p) noexcept { counted_free(p); }
// The size passed in is ignored; the header holds the one that was counted.
void operator delete(void* p, size_t) noexcept { counted_free(p); }
void operator delete[](void* p, size_t) noexcept { counted_free(p); }

namespace corvel {
namespace {
using testing::TempDir;

// Peak memory taken while f runs, above what was live before.
template <typename F>
size_t peak_during(F&& f) {
  // The peak restarts from what is live now: with 1000 bytes live and a high point of 1600 during
  // f, the result is 600. Calls must not nest, since an inner one would reset the outer one's
  // peak.
  size_t before = g_live.load();
  g_peak.store(before);
  f();
  return g_peak.load() - before;
}

// Memory a loaded file may take: the elements' in-memory form is larger than
// their stored form (an empty stored string is 2 bytes, a column value 48),
// so the bound is a multiple of the file size, never a count read from it.
size_t allowance(size_t file_size) { return 32 * file_size + (16 << 10); }

writers::CatalogueRecord sample(uint32_t version, uint32_t kind) {
  writers::CatalogueRecord c;
  c.version = version;
  c.kind = kind;
  c.title = u"根";
  c.name = u"名";
  c.columns = {u"號", u"名", u"篇"};
  c.title_column = 1;
  c.number_column = 0;
  c.author_column = 2;
  // A child is a kind and an index: 0 for a line, 1 for a book, 2 for a part. The first part thus
  // holds the second part and the first book, and the second part holds the second book.
  c.parts = {{{{2, 1}, {1, 0}}, u"根"}, {{{1, 1}}, u"部"}};
  c.books.resize(2);
  c.books[0].children = {{0, 0}, {0, 1}};
  c.books[0].heading_count = 1;
  c.books[0].entries.push_back({u"卷", u"注", true, false, 3, u"a\\b.pdf"});
  c.books[0].first_extra_text = u"甲";
  c.books[1].children = {{0, 2}};
  c.books[1].name = u"二";
  for (int i = 0; i < 3; ++i) {
    writers::LineRecord l;
    l.name = u"行";
    l.values = {u"1", u"經", u"【唐】某"};
    l.children = i == 1 ? std::vector<writers::Child>{{0, 2}} : std::vector<writers::Child>{};
    // Gives 0, 0, 1 for the three lines, in step with the books' child lists above.
    l.book_index = i / 2;
    l.text_number = i;
    l.page_text = u"p";
    c.lines.push_back(l);
  }
  c.authors = {{u"唐", {{u"某", {{0, 0}, {0, 2}}}}}};
  return c;
}

struct Fixture {
  std::string name;
  std::vector<uint8_t> bytes;
};

std::vector<Fixture> catalogue_fixtures() {
  std::vector<Fixture> out;
  for (uint32_t version : {10001u, 10002u, 10003u}) {
    for (uint32_t kind : {0u, 1u, 2u}) {
      out.push_back({"catalogue " + std::to_string(version) + "/" + std::to_string(kind),
                     writers::encode_catalogue(sample(version, kind))});
    }
  }
  return out;
}

// Opens every prefix and every byte-flipped copy through open_fn, which
// reads the file fully.
template <typename Open>
void torture(const Fixture& fx, const std::string& path, Open&& open_fn) {
  SCOPED_TRACE(fx.name);
  // The bound is inclusive: the last round writes the whole file and is the one where open_fn is
  // told that opening must succeed.
  for (size_t cut = 0; cut <= fx.bytes.size(); ++cut) {
    std::vector<uint8_t> b(fx.bytes.begin(), fx.bytes.begin() + static_cast<std::ptrdiff_t>(cut));
    testing::write_bytes(path, b);
    size_t peak = peak_during([&] { open_fn(path, cut == fx.bytes.size()); });
    // An empty prefix may take 16384 bytes, one of 100 bytes 3200 more. A failed assertion leaves
    // torture only, so the catalogue test goes on to its next fixture.
    ASSERT_LE(peak, allowance(cut)) << "prefix of " << cut << " bytes";
  }
  for (size_t at = 0; at < fx.bytes.size(); ++at) {
    // The masks turn a stored 3 into 252, 131 and 2: every bit changed, a small number made large,
    // and a value off by one.
    for (uint8_t mask : {uint8_t{0xFF}, uint8_t{0x80}, uint8_t{0x01}}) {
      std::vector<uint8_t> b = fx.bytes;
      b[at] ^= mask;
      // Written before the measurement starts, so that the test's own copy of the bytes counts as
      // live before and not towards the peak.
      testing::write_bytes(path, b);
      size_t peak = peak_during([&] { open_fn(path, false); });
      ASSERT_LE(peak, allowance(b.size())) << "byte " << at << " ^ " << int(mask);
    }
  }
}

// The results are dropped: what matters is that following parents, children and numbers through a
// damaged catalogue ends without a crash or a hang. The flags and values collected at the end
// count towards the measured peak too.
void walk_everything(const DDir& d) {
  for (int i = 0; i < d.line_count(); ++i) {
    const TLine* l = d.line(i);
    enclosing_book(l);
    top_line(l);
    category_path(l);
    front_matter_of(l);
    for (int c = 0; c < l->child_count(); ++c) (void)l->child(c);
    d.find_line_by_number(l->book_index(), 1);
  }
  std::vector<bool> flags;
  std::vector<int> values;
  d.collect_saved_selection(flags, values);
}

TEST(Robustness, CataloguesCutAndFlipped) {
  TempDir dir;
  for (const Fixture& fx : catalogue_fixtures()) {
    torture(fx, dir.file("c.sdc"), [](const std::string& path, bool whole) {
      DDir d;
      d.hand_over_saved_selection({true, true, true}, {1, 2, 3});
      bool ok = d.open(path);
      if (whole) {
        EXPECT_TRUE(ok);
      }
      // A failed open must leave no lines or parts behind, so the line loop of the walk below then
      // has nothing to visit.
      if (!ok) {
        EXPECT_EQ(d.line_count(), 0);
        EXPECT_EQ(d.part_count(), 0);
      }
      walk_everything(d);
    });
  }
}

TEST(Robustness, BookTextsCutAndFlipped) {
  TempDir dir;
  writers::BookTextRecord r;
  r.blocks = {{u"一", u"如是我聞"}, {u"二", u""}, {u"三", u"一時佛在"}};
  r.file_name = u"T";
  Fixture fx{"book text", writers::encode_book_text(r)};
  torture(fx, dir.file("b.sdt"), [](const std::string& path, bool whole) {
    BookText b;
    bool ok = b.open_file(path);
    if (whole) {
        EXPECT_TRUE(ok);
      }
    // Runs from one before the first block to one past the last, also after a failed open. The
    // longest sample block is 4 units, so a text above 64 would mean that a damaged length was
    // believed.
    for (int i = -1; i <= b.block_count(); ++i) EXPECT_LE(b.block(i).size(), 64u);
  });
}

TEST(Robustness, TextStoresCutAndFlipped) {
  TempDir dir;
  Fixture fx{"text store", writers::encode_text_store({u"道可道", u"", u"非常道"})};
  torture(fx, dir.file("s.sdt"), [](const std::string& path, bool whole) {
    TextStore s;
    bool ok = s.open_store(path);
    if (whole) {
        EXPECT_TRUE(ok);
      }
    for (int i = -1; i <= s.text_count(); ++i) {
      auto t = s.text(i);
      if (t) {
        EXPECT_LE(t->size(), 64u);
      }
    }
  });
}

}  // namespace
}  // namespace corvel
