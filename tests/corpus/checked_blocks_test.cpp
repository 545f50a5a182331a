// The hashes side files check themselves with, and the block table that
// carries them: a table that is damaged anywhere is refused as a whole, and
// a region whose bytes changed no longer verifies.
#include "corpus/base/checked_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace corvel {
namespace {

std::vector<uint8_t> bytes_of(const std::string& s) { return {s.begin(), s.end()}; }

TEST(CheckedBlocks, HashIsXxh3AndTheSameInPieces) {
  // The stored formats depend on the value, not just on its being a hash.
  EXPECT_EQ(hash_bytes(nullptr, 0), 0x2D06800538D394C2ull);
  const std::vector<uint8_t> all = bytes_of(std::string(5000, 'x') + "tail");
  for (size_t cut : {size_t{0}, size_t{1}, size_t{240}, size_t{4096}, all.size()}) {
    ByteHasher h;
    h.add(all.data(), cut);
    h.add(all.data() + cut, all.size() - cut);
    EXPECT_EQ(h.value(), hash_bytes(all)) << cut;
  }
  EXPECT_NE(hash_bytes(bytes_of("ab")), hash_bytes(bytes_of("ba")));
}

class BlockTables : public ::testing::Test {
 protected:
  // A file of three regions (one empty) with its table after them.
  void SetUp() override {
    file = bytes_of("first block|second|");
    table.add(0, {file.data(), 12});
    table.add(12, {file.data() + 12, 7});
    table.add(19, {file.data() + 19, 0});
    table_at = file.size();
    table.append_to(file);
  }
  std::vector<uint8_t> file;
  BlockTable table;
  size_t table_at = 0;
};

TEST_F(BlockTables, RoundTripAndVerify) {
  EXPECT_EQ(file.size(), table_at + table.stored_size());
  ByteCursor c(file);
  c.seek(table_at);
  BlockTable read;
  ASSERT_TRUE(read.read(c, file.size()));
  EXPECT_TRUE(c.at_end());
  EXPECT_EQ(read.blocks(), table.blocks());
  for (size_t i = 0; i < read.size(); ++i) EXPECT_TRUE(read.verify_in(i, file)) << i;
  EXPECT_TRUE(read.verify(1, {file.data() + 12, 7}));
  EXPECT_FALSE(read.verify(1, {file.data() + 12, 6}));  // a region cut short
  EXPECT_FALSE(read.verify(3, {}));                     // no such region
  // Any changed byte of a region fails that region only.
  for (size_t at = 0; at < 19; ++at) {
    std::vector<uint8_t> damaged = file;
    damaged[at] ^= 0x40;
    EXPECT_EQ(read.verify_in(0, damaged), at >= 12) << at;
    EXPECT_EQ(read.verify_in(1, damaged), at < 12) << at;
  }
  // A file cut before a region's end cannot verify it.
  EXPECT_FALSE(read.verify_in(1, {file.data(), 18}));
}

TEST_F(BlockTables, ADamagedOrCutTableIsRefusedWhole) {
  for (size_t at = table_at; at < file.size(); ++at) {
    for (uint8_t flip : {uint8_t{0x01}, uint8_t{0x80}}) {
      std::vector<uint8_t> damaged = file;
      damaged[at] ^= flip;
      ByteCursor c(damaged);
      c.seek(table_at);
      BlockTable read;
      EXPECT_FALSE(read.read(c, damaged.size())) << at;
      EXPECT_TRUE(read.empty());
      EXPECT_EQ(c.position(), table_at);
    }
  }
  for (size_t size = table_at; size < file.size(); ++size) {
    ByteCursor c(file.data(), size);
    c.seek(table_at);
    BlockTable read;
    EXPECT_FALSE(read.read(c, size)) << size;
  }
}

TEST_F(BlockTables, RegionsOutsideTheFileAndHugeCountsAreRefused) {
  // A sound table whose regions run past the file it is read for.
  ByteCursor c(file);
  c.seek(table_at);
  BlockTable read;
  EXPECT_FALSE(read.read(c, 18));
  // A region whose offset + length wraps past 64 bits.
  BlockTable wrapping;
  wrapping.add({8, UINT64_MAX - 4, 0});
  std::vector<uint8_t> stored;
  wrapping.append_to(stored);
  ByteCursor w(stored);
  EXPECT_FALSE(read.read(w, 1000));
  // A count of 2^32 - 1 records with its hash made to match: refused from
  // the bytes left, before anything is allocated for it.
  std::vector<uint8_t> huge = {0xFF, 0xFF, 0xFF, 0xFF};
  const uint64_t h = hash_bytes(huge);
  for (int i = 0; i < 8; ++i) huge.push_back(static_cast<uint8_t>(h >> (8 * i)));
  ByteCursor u(huge);
  EXPECT_FALSE(read.read(u, UINT64_MAX));
}

}  // namespace
}  // namespace corvel
