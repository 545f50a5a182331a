/*
 * Computes XXH3-64 hashes, in one go or piece by piece, and stores and checks tables of hashed
 * file regions. BlockTable::read first proves the table itself sound; verify and verify_in then
 * compare a region's bytes with its record.
 */
#include "corpus/base/checked_blocks.h"

#include <xxhash.h>

#include <new>

namespace corvel {
namespace {

void put_le(std::vector<uint8_t>& out, uint64_t v, size_t bytes) {
  for (size_t i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

}  // namespace

uint64_t hash_bytes(const void* data, size_t size) { return XXH3_64bits(data, size); }

struct ByteHasher::State {
  XXH3_state_t* xxh = nullptr;
};

ByteHasher::ByteHasher() : state_(std::make_unique<State>()) {
  state_->xxh = XXH3_createState();
  if (!state_->xxh) throw std::bad_alloc();
  XXH3_64bits_reset(state_->xxh);
}

ByteHasher::~ByteHasher() { XXH3_freeState(state_->xxh); }

// An empty piece may come with a null pointer and leaves the hash unchanged.
void ByteHasher::add(const void* data, size_t size) {
  if (size > 0) XXH3_64bits_update(state_->xxh, data, size);
}

uint64_t ByteHasher::value() const { return XXH3_64bits_digest(state_->xxh); }

void BlockTable::append_to(std::vector<uint8_t>& out) const {
  // out may already hold other bytes; the table's hash must cover only those from here on.
  const size_t start = out.size();
  put_le(out, blocks_.size(), 4);
  for (const CheckedBlock& b : blocks_) {
    put_le(out, b.offset, 8);
    put_le(out, b.length, 8);
    put_le(out, b.hash, 8);
  }
  put_le(out, hash_bytes(out.data() + start, out.size() - start), 8);
}

bool BlockTable::read(ByteCursor& cursor, uint64_t file_size) {
  blocks_.clear();
  // Reading through a copy leaves the caller's cursor in place on failure.
  ByteCursor c = cursor;
  const uint8_t* start = c.here();
  uint32_t count = 0;
  // Checked before allocating: a count of 2 needs 2 x 24 + 8 = 56 more bytes. This also ensures
  // that the unchecked reads in the loop succeed.
  if (!c.read_u32(count) || !c.fits(count, kRecordBytes) || !c.fits(uint64_t{count} * kRecordBytes + 8, 1))
    return false;
  std::vector<CheckedBlock> blocks(count);
  for (CheckedBlock& b : blocks) {
    c.read_u64(b.offset);
    c.read_u64(b.length);
    c.read_u64(b.hash);
    // Subtracting avoids a sum that could wrap: with file_size 100 and offset 90, length 10 passes
    // and 11 fails.
    if (b.offset > file_size || b.length > file_size - b.offset) return false;
  }
  const size_t hashed = static_cast<size_t>(c.here() - start);
  uint64_t stored = 0;
  if (!c.read_u64(stored) || stored != hash_bytes(start, hashed)) return false;
  blocks_ = std::move(blocks);
  cursor = c;
  return true;
}

bool BlockTable::verify(size_t i, std::span<const uint8_t> bytes) const {
  return i < blocks_.size() && bytes.size() == blocks_[i].length && hash_bytes(bytes) == blocks_[i].hash;
}

bool BlockTable::verify_in(size_t i, std::span<const uint8_t> file) const {
  if (i >= blocks_.size()) return false;
  const CheckedBlock& b = blocks_[i];
  if (b.offset > file.size() || b.length > file.size() - b.offset) return false;
  return verify(i, file.subspan(static_cast<size_t>(b.offset), static_cast<size_t>(b.length)));
}

}  // namespace corvel
