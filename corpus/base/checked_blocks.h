#pragma once
// Hashes that let a side file check its own bytes: XXH3-64 of a byte range,
// and a block table, the scheme the side files use to carry a hash per
// block, list or table and verify each one when they read it.
//
// A side file only speeds an answer up. A reader that finds a block whose
// hash does not match treats the whole file as unusable and answers from
// the files it was derived from; the hash is what makes that possible
// without trusting any byte of the side file first.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "corpus/base/byte_cursor.h"

namespace corvel {

// XXH3-64 (seed 0) of the bytes. The value is part of the stored formats:
// it is the same on every machine and in every version of the library.
uint64_t hash_bytes(const void* data, size_t size);
inline uint64_t hash_bytes(std::span<const uint8_t> bytes) { return hash_bytes(bytes.data(), bytes.size()); }

// The same hash over pieces that do not lie together: adding the pieces
// one after another gives hash_bytes of their concatenation.
class ByteHasher {
 public:
  ByteHasher();
  ~ByteHasher();
  ByteHasher(const ByteHasher&) = delete;
  ByteHasher& operator=(const ByteHasher&) = delete;

  void add(const void* data, size_t size);
  void add(std::span<const uint8_t> bytes) { add(bytes.data(), bytes.size()); }
  // The hash of everything added so far; more may be added after.
  uint64_t value() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

// One checked region of a file: where it lies and the hash of its bytes.
struct CheckedBlock {
  uint64_t offset = 0;
  uint64_t length = 0;
  uint64_t hash = 0;
  bool operator==(const CheckedBlock&) const = default;
};

// The regions of a file with their hashes, stored, little-endian, as
//   u32 count | count x (u64 offset, u64 length, u64 hash) | u64 hash
// where the last hash is over the table's bytes before it, so that the
// table checks itself before it is used to check anything else. The writer
// adds each region as it lays it out and stores the table where its format
// says; the reader reads the table, then verifies a region when it first
// reads it.
class BlockTable {
 public:
  static constexpr uint64_t kRecordBytes = 24;

  // Writing: the region that will hold `bytes` at `offset` in the file.
  void add(uint64_t offset, std::span<const uint8_t> bytes) { add({offset, bytes.size(), hash_bytes(bytes)}); }
  void add(const CheckedBlock& block) { blocks_.push_back(block); }
  // The bytes the table is stored as, appended to out.
  void append_to(std::vector<uint8_t>& out) const;
  uint64_t stored_size() const { return 4 + kRecordBytes * blocks_.size() + 8; }

  // Reading: replaces the table with the one stored at the cursor and moves
  // past it. False, leaving the table empty and the cursor where it was,
  // when the table is cut short, its count does not fit in the bytes left,
  // its own hash does not match, or a region runs past file_size.
  bool read(ByteCursor& cursor, uint64_t file_size);

  size_t size() const { return blocks_.size(); }
  bool empty() const { return blocks_.empty(); }
  const CheckedBlock& operator[](size_t i) const { return blocks_[i]; }
  const std::vector<CheckedBlock>& blocks() const { return blocks_; }

  // Whether `bytes` are region i's bytes as they were written: as long as
  // the region and of its hash. False for an i outside the table.
  bool verify(size_t i, std::span<const uint8_t> bytes) const;
  // The same for a file held whole (a mapping, a file read in one go):
  // region i is taken from `file` at its offset; false when it lies outside.
  bool verify_in(size_t i, std::span<const uint8_t> file) const;

 private:
  std::vector<CheckedBlock> blocks_;
};

}  // namespace corvel
