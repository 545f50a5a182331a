/*
 * Parses a leading decimal number by hand and ignores whatever follows, so "-12abc" gives -12.
 */
#include "text/decimal.h"

#include <algorithm>
#include <climits>

namespace corvel {

long long decimal_value(std::u16string_view s) {
  size_t i = 0;
  while (i < s.size() && (s[i] == u' ' || s[i] == u'\t')) ++i;
  bool negative = false;
  if (i < s.size() && (s[i] == u'+' || s[i] == u'-')) negative = s[i++] == u'-';
  long long n = 0;
  for (; i < s.size() && s[i] >= u'0' && s[i] <= u'9'; ++i) {
    // Once n reaches 2^40 further digits are skipped, so n stays below about 1.1e13.
    if (n < (1LL << 40)) n = n * 10 + (s[i] - u'0');
  }
  return negative ? -n : n;
}

int decimal_int(std::u16string_view s) {
  return static_cast<int>(std::clamp<long long>(decimal_value(s), INT_MIN, INT_MAX));
}

}  // namespace corvel
