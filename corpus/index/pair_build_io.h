#pragma once
// Where the pair file's builder (pair_index_build.cpp) reads and writes:
// the units' lists read a slice at a time, the file's bytes handed on and
// hashed in chunks, and scratch files for what a build of several windows
// of texts keeps until it joins them.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "corpus/base/checked_blocks.h"
#include "corpus/index/pair_index.h"
#include "corpus/index/text_index.h"
#include "text/file_bytes.h"

namespace corvel::pair_build {

inline void put32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, 4); }
inline void put64(uint8_t* p, uint64_t v) { std::memcpy(p, &v, 8); }
inline void append32(std::vector<uint8_t>& out, uint32_t v) {
  uint8_t b[4];
  put32(b, v);
  out.insert(out.end(), b, b + 4);
}
inline void append64(std::vector<uint8_t>& out, uint64_t v) {
  uint8_t b[8];
  put64(b, v);
  out.insert(out.end(), b, b + 8);
}

// Blocks of 64 KiB and more in pages of their own, mapped when made and
// unmapped when freed, smaller ones from the heap: the build's largest
// arrays, made by many threads, would otherwise stay in each thread's heap
// when freed, and the build's peak grow with its threads.
template <typename T>
struct PageAllocator {
  using value_type = T;
  static constexpr size_t kFromBytes = 64 * 1024;
  PageAllocator() = default;
  template <typename U>
  PageAllocator(const PageAllocator<U>&) noexcept {}
  T* allocate(size_t n) {
    if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
    if (n * sizeof(T) < kFromBytes) return static_cast<T*>(::operator new(n * sizeof(T)));
    void* p = ::mmap(nullptr, n * sizeof(T), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    return static_cast<T*>(p);
  }
  void deallocate(T* p, size_t n) noexcept {
    if (n * sizeof(T) < kFromBytes) ::operator delete(p);
    else ::munmap(p, n * sizeof(T));
  }
  template <typename U>
  bool operator==(const PageAllocator<U>&) const noexcept {
    return true;
  }
};
using PageBytes = std::vector<uint8_t, PageAllocator<uint8_t>>;

// At most `capacity` values, in one block.
template <typename T>
class PageArray {
 public:
  explicit PageArray(size_t capacity) : capacity_(capacity) { values_.reserve(capacity); }
  // False when full.
  bool push_back(const T& v) {
    if (values_.size() == capacity_) return false;
    values_.push_back(v);
    return true;
  }
  T* begin() { return values_.data(); }
  T* end() { return values_.data() + values_.size(); }
  T& operator[](size_t i) { return values_[i]; }
  size_t size() const { return values_.size(); }

 private:
  std::vector<T, PageAllocator<T>> values_;
  size_t capacity_;
};

// Where a walk of one unit's list stands: the word of its next entry, the
// entries left, the last id walked.
struct ListCursor {
  uint64_t word = 1;
  uint32_t left = 0;
  uint32_t last_id = 0;
  bool started = false;
};

// Reads a unit's list from a cursor in pieces of a thread's own buffer (an
// entry longer than a piece in one of its own), so that the buffer does not
// grow with the corpus.
class ListReader {
 public:
  static constexpr size_t kPieceWords = 64 * 1024;

  // Walks the entries from the cursor whose ids lie below end_id, checked
  // as the index's reader checks them (ids ascending, at least one position
  // each, positions ascending, inside the list): at(id, positions) for each;
  // the cursor then stands at the first entry not walked. False when the
  // list is not so or at() says stop.
  template <typename At>
  bool walk(const TextIndex& index, const TextIndex::ListExtent& e, ListCursor& c, uint64_t end_id, At&& at) {
    const uint64_t words = e.bytes / 4;
    here_ = filled_ = 0;
    read_ = c.word;
    ahead_ = kFirstWords;
    while (c.left > 0) {
      if (!fill(index, e, words, 2)) return false;
      const uint32_t id = buffer_[here_], count = buffer_[here_ + 1];
      if (id >= end_id) break;
      if ((c.started && id <= c.last_id) || count == 0 || !fill(index, e, words, 2 + uint64_t{count})) return false;
      const uint32_t* p = buffer_.data() + here_ + 2;
      for (uint32_t i = 1; i < count; ++i)
        if (p[i] <= p[i - 1]) return false;
      if (!at(id, std::span<const uint32_t>(p, count))) return false;
      here_ += 2 + size_t{count};
      c.word += 2 + uint64_t{count};
      c.last_id = id;
      c.started = true;
      --c.left;
    }
    return true;
  }

  // The list's text count, its word 0.
  static bool text_count(const TextIndex& index, const TextIndex::ListExtent& e, uint32_t& out) {
    return e.bytes >= 4 && e.bytes % 4 == 0 && index.postings().read(e.offset, 1, &out);
  }

 private:
  // At least `need` words from here_ on in the buffer; false beyond the
  // list's end (checked before anything is allocated for them).
  bool fill(const TextIndex& index, const TextIndex::ListExtent& e, uint64_t words, uint64_t need) {
    if (filled_ - here_ >= need) return true;
    if (need > words - read_ + (filled_ - here_)) return false;
    if (filled_ > here_) std::memmove(buffer_.data(), buffer_.data() + here_, (filled_ - here_) * 4);
    filled_ -= here_;
    here_ = 0;
    // A walk may stop at the next window's first text: what is read ahead
    // starts small and doubles while the walk goes on.
    const size_t want = static_cast<size_t>(std::max<uint64_t>(need, kPieceWords));
    if (buffer_.size() < want) buffer_.resize(want);
    const uint64_t ahead = std::max<uint64_t>(need - (filled_ - here_), ahead_);
    ahead_ = std::min<size_t>(ahead_ * 2, kPieceWords);
    const size_t count =
        static_cast<size_t>(std::min<uint64_t>({buffer_.size() - filled_, words - read_, ahead}));
    if (!index.postings().read(e.offset + read_ * 4, count, buffer_.data() + filled_)) return false;
    filled_ += count;
    read_ += count;
    return filled_ - here_ >= need;
  }

  static constexpr size_t kFirstWords = 256;
  std::vector<uint32_t> buffer_;
  size_t here_ = 0, filled_ = 0, ahead_ = kFirstWords;
  uint64_t read_ = 0;  // words of the list read into the buffer so far
};

// Where the file's bytes go, in order, the header last (written over the
// placeholder at the start). Nothing when there is no file.
class PairSink {
 public:
  virtual ~PairSink() = default;
  virtual void write(const uint8_t* bytes, size_t count) = 0;
  virtual void write_header(const uint8_t* bytes, size_t count) = 0;
};

class BufferSink final : public PairSink {
 public:
  explicit BufferSink(std::vector<uint8_t>& out) : out_(out) {}
  void write(const uint8_t* bytes, size_t count) override { out_.insert(out_.end(), bytes, bytes + count); }
  void write_header(const uint8_t* bytes, size_t count) override { std::memcpy(out_.data(), bytes, count); }

 private:
  std::vector<uint8_t>& out_;
};

// Straight to the file: the lists are never all in memory at once.
class FileSink final : public PairSink {
 public:
  explicit FileSink(std::string path) : path_(std::move(path)) {}
  void write(const uint8_t* bytes, size_t count) override {
    if (!file_) file_.emplace(path_);
    file_->write(std::span<const uint8_t>(bytes, count));
  }
  void write_header(const uint8_t* bytes, size_t count) override {
    file_->write_at(0, std::span<const uint8_t>(bytes, count));
  }
  bool commit() { return file_ && file_->commit(); }

 private:
  std::string path_;
  std::optional<AtomicFileWriter> file_;
};

// The bytes after the header, handed on to the sink and hashed in chunks
// for the block table.
class ChunkedOut {
 public:
  ChunkedOut(PairSink& sink, uint64_t chunk_bytes) : sink_(sink), chunk_bytes_(chunk_bytes) {}
  void write(const uint8_t* bytes, size_t count) {
    sink_.write(bytes, count);
    while (count > 0) {
      if (!hasher_) hasher_ = std::make_unique<ByteHasher>();
      const size_t take = static_cast<size_t>(std::min<uint64_t>(count, chunk_bytes_ - in_chunk_));
      hasher_->add(bytes, take);
      in_chunk_ += take;
      bytes += take;
      count -= take;
      at_ += take;
      if (in_chunk_ == chunk_bytes_) close_chunk();
    }
  }
  template <typename Bytes>
  void write(const Bytes& bytes) { write(bytes.data(), bytes.size()); }
  void pad_to(uint64_t offset) {
    static const uint8_t kZeros[8] = {};
    while (at_ < offset) write(kZeros, static_cast<size_t>(std::min<uint64_t>(8, offset - at_)));
  }
  uint64_t at() const { return at_; }
  // The block table of the chunks written; the last may be short.
  BlockTable finish() {
    if (in_chunk_ > 0) close_chunk();
    return std::move(table_);
  }

 private:
  void close_chunk() {
    table_.add({at_ - in_chunk_, in_chunk_, hasher_->value()});
    hasher_.reset();
    in_chunk_ = 0;
  }
  PairSink& sink_;
  const uint64_t chunk_bytes_;
  std::unique_ptr<ByteHasher> hasher_;
  uint64_t in_chunk_ = 0, at_ = kPairHeaderBytes;
  BlockTable table_;
};

// A file of the build's own, gone when it is closed (removed from its
// folder as soon as it is made): written in order, then read in order.
class ScratchFile {
 public:
  ScratchFile() = default;
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;
  ~ScratchFile() {
    if (fd_ >= 0) ::close(fd_);
  }
  // False when no file can be made in the folder.
  bool make(const std::string& folder) {
    std::string name = (folder.empty() ? std::string(".") : folder) + "/.corvel-pairs-XXXXXX";
    fd_ = ::mkstemp(name.data());
    if (fd_ < 0) return false;
    ::unlink(name.c_str());
    return true;
  }
  bool write(const void* bytes, size_t count) {
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    while (count > 0) {
      const ssize_t done = ::pwrite(fd_, p, count, static_cast<off_t>(size_));
      if (done <= 0) return false;
      p += done;
      count -= static_cast<size_t>(done);
      size_ += static_cast<uint64_t>(done);
    }
    return true;
  }
  bool read(uint64_t at, void* bytes, size_t count) const {
    uint8_t* p = static_cast<uint8_t*>(bytes);
    while (count > 0) {
      const ssize_t done = ::pread(fd_, p, count, static_cast<off_t>(at));
      if (done <= 0) return false;
      p += done;
      count -= static_cast<size_t>(done);
      at += static_cast<uint64_t>(done);
    }
    return true;
  }
  uint64_t size() const { return size_; }

 private:
  int fd_ = -1;
  uint64_t size_ = 0;
};

}  // namespace corvel::pair_build
