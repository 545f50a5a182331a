// The fingerprint that ties a side file to its index: the same for the same
// files, another one for any change a side file must not survive.
#include "corpus/index/index_fingerprint.h"

#include <gtest/gtest.h>

#include <string>

#include "corpus/index/text_index.h"
#include "index_test_support.h"
#include "corpus/index/index_writer.h"

namespace corvel {
namespace {

using namespace testing_support;

// An index of the texts, text i given the id ids[i].
void write_index(const std::string& wdx, const std::string& ndx, std::initializer_list<uint32_t> ids) {
  const std::u16string texts[] = {u"甲乙丙", u"乙丙丁丙", u"丁甲"};
  IndexWriter w;
  size_t i = 0;
  for (uint32_t id : ids) ASSERT_TRUE(w.add_text(id, texts[i++]));
  ASSERT_TRUE(w.write(wdx, ndx));
}

std::optional<uint64_t> fingerprint_of(const std::string& wdx, const std::string& ndx) {
  TextIndex index;
  if (index.open(wdx, ndx) != IndexStatus::Ok) return std::nullopt;
  return index_fingerprint(index);
}

TEST(IndexFingerprint, FollowsTheWordFileAndEveryListHead) {
  TempFolder dir;
  const std::string wdx = dir.file("a.wdx"), ndx = dir.file("a.ndx");
  ASSERT_NO_FATAL_FAILURE(write_index(wdx, ndx, {0, 3, 7}));
  const std::optional<uint64_t> sound = fingerprint_of(wdx, ndx);
  ASSERT_TRUE(sound);
  EXPECT_EQ(fingerprint_of(wdx, ndx), sound);  // read again: the same
  EXPECT_EQ(index_fingerprint(TextIndex()), std::nullopt);

  // Another index whose files have the same sizes: text ids 1, 4, 8.
  const std::string other_wdx = dir.file("b.wdx"), other_ndx = dir.file("b.ndx");
  ASSERT_NO_FATAL_FAILURE(write_index(other_wdx, other_ndx, {1, 4, 8}));
  ASSERT_EQ(read_bytes(other_ndx).size(), read_bytes(ndx).size());
  ASSERT_EQ(read_bytes(other_wdx), read_bytes(wdx));
  EXPECT_NE(fingerprint_of(wdx, other_ndx), sound);

  // Each list's head -- its text count, first id, first position count --
  // counts, and nothing beyond it: deeper bytes are the side file's checks.
  const std::string postings = read_bytes(ndx);
  TextIndex index;
  ASSERT_EQ(index.open(wdx, ndx), IndexStatus::Ok);
  const std::vector<TextIndex::ListExtent> lists = index.list_extents();
  index.close();
  for (const TextIndex::ListExtent& list : lists) {
    for (uint64_t at = list.offset; at < list.offset + list.bytes; ++at) {
      std::string damaged = postings;
      damaged[at] ^= 0x01;
      write_bytes(ndx, damaged);
      const bool in_head = at - list.offset < kFingerprintHeadBytes;
      // A damaged byte may also make the index refuse to open; then no
      // side file is used at all.
      const std::optional<uint64_t> got = fingerprint_of(wdx, ndx);
      if (got) {
        EXPECT_EQ(*got != *sound, in_head) << "byte " << at;
      }
    }
  }
  write_bytes(ndx, postings);

  EXPECT_EQ(fingerprint_of(wdx, ndx), sound);
}

TEST(IndexFingerprint, WordFileInAnotherOrder_SameListsAnotherFingerprint) {
  // Texts 0 "AB" and 2 "BA"; A's list at 0, B's at 28. Both word files
  // open and find the same lists: only the word file's bytes differ.
  TempFolder dir;
  const std::string wdx = dir.file("a.wdx"), ndx = dir.file("a.ndx");
  IndexWriter w;
  ASSERT_TRUE(w.add_text(0, u"AB"));
  ASSERT_TRUE(w.add_text(2, u"BA"));
  ASSERT_TRUE(w.write(wdx, ndx));
  ASSERT_EQ(read_bytes(wdx), le32(10000) + le32(2) + key(u"A") + le32(0) + key(u"B") + le32(28));
  const std::optional<uint64_t> in_order = fingerprint_of(wdx, ndx);
  write_bytes(wdx, le32(10000) + le32(2) + key(u"B") + le32(28) + key(u"A") + le32(0));
  const std::optional<uint64_t> reordered = fingerprint_of(wdx, ndx);
  ASSERT_TRUE(in_order && reordered);
  EXPECT_NE(*in_order, *reordered);
}

}  // namespace
}  // namespace corvel
