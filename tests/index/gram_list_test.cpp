// The pair file's lists: what is written decodes to the same texts and
// positions, from the start or from any skip record, and bytes that do not
// make the list's entries are refused without reading past its end.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "corpus/index/gram_list.h"

namespace corvel {
namespace {

struct Entry {
  uint32_t id;
  std::vector<uint32_t> positions;
};

std::vector<uint8_t> encoded(const std::vector<Entry>& entries, uint32_t step, uint32_t from) {
  GramListWriter w(step, from);
  for (const Entry& e : entries) w.add_text(e.id, e.positions);
  std::vector<uint8_t> out;
  w.finish(out);
  return out;
}

std::vector<Entry> decoded(GramCursor c, bool* ok) {
  std::vector<Entry> out;
  while (c.next()) {
    Entry e{c.id(), {}};
    if (!c.positions(e.positions)) break;
    EXPECT_EQ(e.positions.size(), c.count());
    out.push_back(std::move(e));
  }
  *ok = c.ok();
  return out;
}

bool operator==(const Entry& a, const Entry& b) { return a.id == b.id && a.positions == b.positions; }
void PrintTo(const Entry& e, std::ostream* os) {
  *os << e.id << ":";
  for (const uint32_t p : e.positions) *os << " " << p;
}

TEST(GramList, DecodesWhatWasWrittenFromTheStartAndFromEverySkip) {
  std::mt19937 rng(3);
  // Ids and positions of every width a varint takes, the largest there are
  // among them; lists with and without skip records.
  for (const uint32_t texts : {1u, 2u, 15u, 16u, 17u, 64u, 65u, 1000u}) {
    SCOPED_TRACE(texts);
    std::vector<Entry> entries;
    uint32_t id = rng() % 3;
    for (uint32_t t = 0; t < texts; ++t) {
      Entry e{id, {}};
      uint64_t p = rng() % 2 ? rng() % 100 : rng();
      for (uint32_t k = 1 + (rng() % 4 == 0 ? rng() % 5 : 0); k > 0 && p <= 0xFFFFFFFFu; --k) {
        e.positions.push_back(static_cast<uint32_t>(p));
        p += 1 + (rng() % 2 ? rng() % 200 : rng() % 3000000);
      }
      entries.push_back(e);
      id += 1 + (rng() % 3 == 0 ? rng() % 5000000 : rng() % 50);
    }
    if (texts == 1000) entries.back() = {0xFFFFFFFFu, {0, 0xFFFFFFFFu}};
    const std::vector<uint8_t> bytes = encoded(entries, 16, 64);
    GramList list;
    ASSERT_TRUE(list.lay_out(bytes.data(), bytes.data() + bytes.size(), texts, 16, 64));
    EXPECT_EQ(list.skip_count, texts >= 64 ? (texts - 1) / 16 : 0);
    bool ok = false;
    EXPECT_EQ(decoded(GramCursor(list), &ok), entries);
    EXPECT_TRUE(ok);
    for (uint32_t j = 0; j < list.skip_count; ++j) {
      const uint32_t first = (j + 1) * 16;
      EXPECT_EQ(list.skip_last_id(j), entries[first - 1].id);
      const GramCursor from_skip(list.entries + list.skip_offset(j), list.end, list.skip_last_id(j), texts - first);
      EXPECT_EQ(decoded(from_skip, &ok), std::vector<Entry>(entries.begin() + first, entries.end()));
      EXPECT_TRUE(ok);
    }
  }
}

TEST(GramList, BytesThatDoNotMakeTheEntriesAreRefused) {
  const std::vector<Entry> entries = {{5, {1, 9}}, {300, {70000}}, {301, {2, 3, 4}}};
  const std::vector<uint8_t> good = encoded(entries, 16, 64);
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
    uint32_t texts;
  };
  std::vector<uint8_t> cut = good, longer = good, endless = good, wide = good;
  cut.pop_back();
  longer.push_back(0);
  endless.back() |= 0x80;                                       // the last varint never ends
  wide.insert(wide.begin(), {0xFF, 0xFF, 0xFF, 0xFF, 0x7F});  // an id past 32 bits
  const Case cases[] = {
      {"cut short", cut, 3}, {"a byte more", longer, 3}, {"one text fewer said", good, 2},
      {"one text more said", good, 4}, {"endless varint", endless, 3}, {"id past 32 bits", wide, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GramList list;
    if (!list.lay_out(c.bytes.data(), c.bytes.data() + c.bytes.size(), c.texts, 16, 64)) continue;
    bool ok = true;
    decoded(GramCursor(list), &ok);
    EXPECT_FALSE(ok);
    // Skipping positions stops at the end just the same.
    GramCursor skipping(list);
    while (skipping.next() && skipping.skip_positions()) {
    }
    EXPECT_FALSE(skipping.ok());
  }
}

}  // namespace
}  // namespace corvel
