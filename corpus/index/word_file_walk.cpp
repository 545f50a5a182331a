#include "corpus/index/word_file_walk.h"

#include <bit>
#include <cstring>
#include <string>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvel {
namespace {

// Eight word-file entries from p on: whether each is a one-unit key (a unit
// that is not 0, the terminator, then the offset), whether the eight keys
// ascend, and the last key.
void block_of_eight(const char16_t* p, bool& regular, bool& up, uint32_t& last_unit) {
#if defined(__SSE2__)
  // Each 128 bits hold two entries: as 32-bit lanes, key (with the
  // terminator as its high half), offset, key, offset.
  const __m128i* q = reinterpret_cast<const __m128i*>(p);
  const __m128i a0 = _mm_loadu_si128(q), a1 = _mm_loadu_si128(q + 1), a2 = _mm_loadu_si128(q + 2),
                a3 = _mm_loadu_si128(q + 3);
  auto keys_of = [](__m128i x, __m128i y) {  // the keys of four entries, as 32-bit lanes
    const __m128i sx = _mm_shuffle_epi32(x, _MM_SHUFFLE(3, 1, 2, 0));
    const __m128i sy = _mm_shuffle_epi32(y, _MM_SHUFFLE(3, 1, 2, 0));
    return _mm_unpacklo_epi64(sx, sy);
  };
  const __m128i k0 = keys_of(a0, a1), k1 = keys_of(a2, a3);
  const __m128i zero = _mm_setzero_si128();
  // A one-unit key: its lane's high half (the terminator) is 0, its low half
  // (the unit) is not.
  const __m128i high = _mm_set1_epi32(static_cast<int>(0xFFFF0000u));
  const __m128i highs = _mm_or_si128(_mm_and_si128(k0, high), _mm_and_si128(k1, high));
  const __m128i empty = _mm_or_si128(_mm_cmpeq_epi32(k0, zero), _mm_cmpeq_epi32(k1, zero));
  regular = _mm_movemask_epi8(_mm_cmpeq_epi32(highs, zero)) == 0xFFFF && _mm_movemask_epi8(empty) == 0;
  // Each key against the next (keys below 0x10000 compare alike signed):
  // k0[j] with k0[j + 1] and k0[3] with k1[0], then k1[j] with k1[j + 1].
  const __m128i next0 = _mm_or_si128(_mm_srli_si128(k0, 4), _mm_slli_si128(k1, 12));
  const __m128i next1 = _mm_srli_si128(k1, 4);
  const int d0 = _mm_movemask_epi8(_mm_cmpgt_epi32(k0, next0));
  const int d1 = _mm_movemask_epi8(_mm_cmpgt_epi32(k1, next1)) & 0x0FFF;  // k1[3] has no next here
  up = (d0 | d1) == 0;
  last_unit = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(k1, 12)));
#else
  auto word = [p](int k) {
    uint64_t x;
    std::memcpy(&x, p + 4 * k, sizeof x);
    return x;
  };
  uint64_t irregular = 0;
  up = true;
  uint64_t last = word(0);
  irregular |= (last & 0xFFFF0000u) | uint64_t{(last & 0xFFFFu) == 0};
  for (int k = 1; k < 8; ++k) {
    const uint64_t x = word(k);
    irregular |= (x & 0xFFFF0000u) | uint64_t{(x & 0xFFFFu) == 0};
    up &= (last & 0xFFFFu) <= (x & 0xFFFFu);
    last = x;
  }
  regular = irregular == 0;
  last_unit = static_cast<uint32_t>(last & 0xFFFFu);
#endif
}

// The entries with two-unit keys (the supplementary characters, written as
// surrogate pairs) that follow each other from `at` on, at most keys_left:
// where each key starts goes to key. Returns how many, whether their keys
// ascend and the last key as one number (first unit, then second).
size_t two_unit_run(const char16_t* t, size_t at, size_t units, size_t keys_left, uint32_t* key, bool& up,
                    uint32_t& last_key) {
  size_t n = 0;
  bool all_up = true;
  uint32_t last = 0;
  while (n < keys_left && units - at >= 5 && t[at] != 0 && t[at + 1] != 0 && t[at + 2] == 0) {
    const uint32_t k = (uint32_t{t[at]} << 16) | t[at + 1];
    all_up &= n == 0 || last <= k;
    key[n++] = static_cast<uint32_t>(at);
    last = k;
    at += 5;
  }
  up = all_up;
  last_key = last;
  return n;
}

}  // namespace

bool walk_word_file(const char16_t* t, size_t units, size_t from, uint32_t count, WordFileKeys& out) {
  out.starts.assign(count, 0);
  uint32_t* const key = out.starts.data();
  // One walk: where each key starts (nearly all are one unit long, four
  // units with their offset, which go eight at a time as 64-bit words and
  // without a search for the terminator), that every entry fits, and
  // whether the keys ascend.
  bool ascending = true;
  // The key before, when one or two units long, as one number that orders
  // like the key (its first unit, then its second or 0: no unit is 0).
  bool prev_short = false;
  uint32_t prev_key = 0;
  size_t prev_at = 0;
  auto short_key = [t](size_t unit_at, size_t length) {
    return (uint32_t{t[unit_at]} << 16) | (length == 2 ? uint32_t{t[unit_at + 1]} : 0u);
  };
  auto follows = [&](size_t unit_at, size_t length) {
    if (length <= 2 && prev_short) return prev_key <= short_key(unit_at, length);
    return !(std::u16string_view(t + unit_at, length) < std::u16string_view(t + prev_at, word_key_length(t, prev_at)));
  };
  size_t at = from;
  for (uint32_t i = 0; i < count;) {
    if (count - i >= 8 && units - at >= 32 && std::endian::native == std::endian::little) {
      bool regular, up;
      uint32_t last_unit;
      block_of_eight(t + at, regular, up, last_unit);
      if (regular) {
        if (i > 0) ascending &= follows(at, 1);
        ascending &= up;
        for (int k = 0; k < 8; ++k) key[i + k] = static_cast<uint32_t>(at + 4 * k);
        prev_short = true;
        prev_key = last_unit << 16;
        prev_at = at + 28;
        i += 8;
        at += 32;
        continue;
      }
    }
    {
      // Two-unit keys, the other common length, come in a run of their own:
      // taken here, each is spared the look for a block of eight.
      bool up;
      uint32_t last_key;
      const size_t got = two_unit_run(t, at, units, count - i, key + i, up, last_key);
      if (got > 0) {
        if (i > 0) ascending &= follows(at, 2);
        ascending &= up;
        prev_short = true;
        prev_key = last_key;
        prev_at = at + 5 * (got - 1);
        i += static_cast<uint32_t>(got);
        at += 5 * got;
        continue;
      }
    }
    // A key of any other length: found as word_key_length finds it, once
    // its terminator is known to lie in the text.
    if (!std::char_traits<char16_t>::find(t + at, units - at, u'\0')) return false;
    const size_t length = word_key_length(t, at);
    if (units - (at + length) - 1 < 2) return false;
    if (i > 0) ascending &= follows(at, length);
    key[i++] = static_cast<uint32_t>(at);
    prev_short = length <= 2;
    prev_key = short_key(at, length);
    prev_at = at;
    at += length + 3;
  }
  out.ascending = ascending;
  out.end = at;
  return true;
}

}  // namespace corvel
