#pragma once
// The lists of the pair file (pair_index.h): for a pair or a triple of
// units that stand one after another, every text where it stands and, in
// each, the positions of its last unit, ids and positions ascending as in
// the posting file, packed in bytes:
//
//   skip records  S x (u32 id of the last entry of block j, u32 where block
//                 j + 1 starts, in bytes from the first entry), j = 0 ..
//                 S - 1, where block j holds entries j * k .. j * k + k - 1;
//                 S = (T - 1) / k for a list of T >= skip_from texts, else 0;
//   entries       T x (varint (gap << 1 | more), varint (count - 2) when
//                 more, varint first position, varint (step - 1) for each
//                 further position), gap = id - the previous entry's id - 1
//                 (the first entry's gap is its id), more = the text holds
//                 the gram more than once.
//
// Varints are LEB128: seven bits a byte, low bits first, the top bit set on
// every byte but the last; at most five bytes, holding 32 bits (33 for an
// entry's head). A reader never reads past
// the list's end and says when the bytes do not make T entries that end
// exactly there.
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

namespace corvel {

inline constexpr uint64_t kGramSkipBytes = 8;

inline void put_varint(std::vector<uint8_t>& out, uint64_t v) {
  while (v >= 0x80) {
    out.push_back(static_cast<uint8_t>(v | 0x80));
    v >>= 7;
  }
  out.push_back(static_cast<uint8_t>(v));
}

// False when the bytes end first or the value needs more than 32 bits.
inline bool get_varint(const uint8_t*& p, const uint8_t* end, uint32_t& v) {
  if (p == end) return false;
  uint32_t b = *p++;
  if (b < 0x80) {
    v = b;
    return true;
  }
  v = b & 0x7F;
  for (int shift = 7;; shift += 7) {
    if (p == end) return false;
    b = *p++;
    if (shift == 28) {
      if (b > 0x0F) return false;
      v |= b << 28;
      return true;
    }
    v |= (b & 0x7F) << shift;
    if (b < 0x80) return true;
  }
}

// An entry's head, (gap << 1 | more): up to 33 bits, five bytes at most.
inline bool get_head(const uint8_t*& p, const uint8_t* end, uint32_t& gap, bool& more) {
  if (p == end) return false;
  uint64_t b = *p++;
  if (b < 0x80) {
    gap = static_cast<uint32_t>(b >> 1);
    more = b & 1;
    return true;
  }
  uint64_t v = b & 0x7F;
  for (int shift = 7;; shift += 7) {
    if (p == end) return false;
    b = *p++;
    if (shift == 28) {
      if (b > 0x1F) return false;
      v |= b << 28;
      break;
    }
    v |= (b & 0x7F) << shift;
    if (b < 0x80) break;
  }
  gap = static_cast<uint32_t>(v >> 1);
  more = v & 1;
  return true;
}

// Passes over `count` varints; false as get_varint.
inline bool skip_varints(const uint8_t*& p, const uint8_t* end, uint32_t count) {
  for (; count > 0; --count)
    for (int bytes = 1;; ++bytes) {
      if (p == end) return false;
      const uint8_t b = *p++;
      if (bytes == 5) {
        if (b > 0x0F) return false;
        break;
      }
      if (b < 0x80) break;
    }
  return true;
}

inline uint32_t load_u32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

// Writes lists: add a text at a time (ids ascending, positions ascending,
// at least one), then finish() appends the list to out and starts the next.
class GramListWriter {
 public:
  GramListWriter(uint32_t skip_step, uint32_t skip_from) : step_(skip_step), from_(skip_from) {}

  void add_text(uint32_t id, std::span<const uint32_t> positions) {
    if (texts_ > 0 && texts_ % step_ == 0) skips_.push_back({last_id_, static_cast<uint32_t>(entries_.size())});
    const uint32_t gap = texts_ == 0 ? id : id - last_id_ - 1;
    const bool more = positions.size() > 1;
    put_varint(entries_, uint64_t{gap} << 1 | (more ? 1u : 0u));
    if (more) put_varint(entries_, static_cast<uint32_t>(positions.size() - 2));
    put_varint(entries_, positions[0]);
    for (size_t i = 1; i < positions.size(); ++i) put_varint(entries_, positions[i] - positions[i - 1] - 1);
    last_id_ = id;
    ++texts_;
  }
  uint32_t texts() const { return texts_; }
  uint32_t last_id() const { return last_id_; }

  // The list's bytes, appended; its text count is texts() before the call.
  template <typename Bytes>
  void finish(Bytes& out) {
    if (texts_ >= from_)
      for (const Skip& s : skips_) {
        uint8_t b[8];
        std::memcpy(b, &s.last_id, 4);
        std::memcpy(b + 4, &s.offset, 4);
        out.insert(out.end(), b, b + 8);
      }
    out.insert(out.end(), entries_.begin(), entries_.end());
    entries_.clear();
    skips_.clear();
    texts_ = 0;
  }

 private:
  struct Skip {
    uint32_t last_id, offset;
  };
  uint32_t step_, from_;
  std::vector<uint8_t> entries_;
  std::vector<Skip> skips_;
  uint32_t texts_ = 0, last_id_ = 0;
};

// One list as it lies: where its skip records and entries are, and the
// number of texts it must hold.
struct GramList {
  const uint8_t* skips = nullptr;
  uint32_t skip_count = 0;
  const uint8_t* entries = nullptr;
  const uint8_t* end = nullptr;
  uint32_t texts = 0;

  // The list of `texts` texts in [begin, end) of a file whose lists carry a
  // skip record every `step` entries from `from` texts on; false when the
  // bytes cannot hold its skip records and an entry per text.
  bool lay_out(const uint8_t* begin, const uint8_t* list_end, uint32_t text_count, uint32_t step, uint32_t from) {
    texts = text_count;
    skip_count = text_count >= from && text_count > 0 ? (text_count - 1) / step : 0;
    const uint64_t bytes = static_cast<uint64_t>(list_end - begin);
    if (text_count == 0 || bytes < uint64_t{skip_count} * kGramSkipBytes + 2 * uint64_t{text_count}) return false;
    skips = begin;
    entries = begin + uint64_t{skip_count} * kGramSkipBytes;
    end = list_end;
    return true;
  }
  uint32_t skip_last_id(uint32_t j) const { return load_u32(skips + uint64_t{j} * kGramSkipBytes); }
  uint32_t skip_offset(uint32_t j) const { return load_u32(skips + uint64_t{j} * kGramSkipBytes + 4); }
};

// Reads a list's entries in order. next() decodes the next entry's id and
// count and leaves its positions to positions() or skip_positions(), one of
// which must come before the next next().
class GramCursor {
 public:
  GramCursor() = default;
  explicit GramCursor(const GramList& list) : p_(list.entries), end_(list.end), left_(list.texts) {}
  // Starts at an entry that follows the one with id `previous_id`, `left`
  // entries before the end.
  GramCursor(const uint8_t* at, const uint8_t* end, uint32_t previous_id, uint32_t left)
      : p_(at), end_(end), left_(left), id_(previous_id), started_(true) {}

  // False at the list's end (ok() true when it ended where it must) or on
  // bytes that do not decode (ok() false).
  bool next() {
    if (left_ == 0) {
      ok_ = p_ == end_;
      return false;
    }
    uint32_t gap;
    bool more;
    if (!get_head(p_, end_, gap, more)) return fail();
    if (started_) {
      if (id_ > UINT32_MAX - 1 - gap) return fail();
      id_ += gap + 1;
    } else {
      id_ = gap;
      started_ = true;
    }
    count_ = 1;
    if (more) {
      uint32_t more;
      if (!get_varint(p_, end_, more) || more > UINT32_MAX - 2) return fail();
      count_ = more + 2;
    }
    --left_;
    return true;
  }
  uint32_t id() const { return id_; }
  uint32_t count() const { return count_; }
  // The entry's positions, appended to out; false on bytes that do not
  // decode or positions past 2^32.
  bool positions(std::vector<uint32_t>& out) {
    uint32_t p;
    if (!get_varint(p_, end_, p)) return fail();
    out.push_back(p);
    for (uint32_t i = 1; i < count_; ++i) {
      uint32_t step;
      if (!get_varint(p_, end_, step) || p > UINT32_MAX - 1 - step) return fail();
      p += step + 1;
      out.push_back(p);
    }
    return true;
  }
  bool skip_positions() { return skip_varints(p_, end_, count_) || fail(); }
  bool ok() const { return ok_; }
  const uint8_t* at() const { return p_; }
  uint32_t left() const { return left_; }

 private:
  bool fail() {
    ok_ = false;
    left_ = 0;
    return false;
  }
  const uint8_t* p_ = nullptr;
  const uint8_t* end_ = nullptr;
  uint32_t left_ = 0;
  uint32_t id_ = 0, count_ = 0;
  bool started_ = false;
  bool ok_ = true;
};

// Joins pieces of one list, each written by a GramListWriter without skip
// records (a run of its texts, its first entry's gap its id), into the
// whole list as a GramListWriter writes it: add the pieces in text order,
// then finish().
class GramListJoiner {
 public:
  GramListJoiner(uint32_t skip_step, uint32_t skip_from) : step_(skip_step), from_(skip_from) {}

  // False when the piece does not begin with an entry, or its first id
  // does not come after the last one added.
  bool add(std::span<const uint8_t> piece, uint32_t texts, uint32_t last_id) {
    if (texts_ == 0) {
      entries_.insert(entries_.end(), piece.begin(), piece.end());
    } else {
      const uint8_t* p = piece.data();
      uint32_t id;
      bool more;
      if (!get_head(p, piece.data() + piece.size(), id, more) || id <= last_id_) return false;
      put_varint(entries_, uint64_t{id - last_id_ - 1} << 1 | (more ? 1u : 0u));
      entries_.insert(entries_.end(), p, piece.data() + piece.size());
    }
    texts_ += texts;
    last_id_ = last_id;
    return true;
  }
  uint32_t texts() const { return texts_; }
  uint32_t last_id() const { return last_id_; }
  uint64_t skip_count() const { return texts_ >= from_ && texts_ > 0 ? (texts_ - 1) / step_ : 0; }

  // The whole list appended to out: its skip records, found by walking the
  // entries, then the entries; false when they do not walk as texts()
  // entries that end where the bytes do. Starts the next list.
  template <typename Bytes>
  bool finish(Bytes& out) {
    const uint64_t skips = skip_count();
    if (skips > 0) {
      GramList list;
      list.entries = entries_.data();
      list.end = entries_.data() + entries_.size();
      list.texts = texts_;
      GramCursor c(list);
      for (uint32_t e = 0; e < texts_; ++e) {
        const uint32_t offset = static_cast<uint32_t>(c.at() - entries_.data());
        const uint32_t before = c.id();
        if (!c.next() || !c.skip_positions()) return false;
        if (e > 0 && e % step_ == 0) {
          uint8_t b[8];
          std::memcpy(b, &before, 4);
          std::memcpy(b + 4, &offset, 4);
          out.insert(out.end(), b, b + 8);
        }
      }
      if (c.next() || !c.ok()) return false;
    }
    out.insert(out.end(), entries_.begin(), entries_.end());
    entries_.clear();
    texts_ = 0;
    return true;
  }

 private:
  uint32_t step_, from_;
  std::vector<uint8_t> entries_;
  uint32_t texts_ = 0, last_id_ = 0;
};

}  // namespace corvel
