/*
 * Orders lines either by comparing them or by packing their first bytes into a number; both use
 * the upper-case table in mode 0 and raw bytes in mode 1, so their results agree.
 */
#include "word_lists/line_order.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/text_case.h"

namespace qv {

int LineOrder::Compare(std::string_view a, std::string_view b) const {
  return CompareFrom(a, b, 0);
}

int LineOrder::CompareFrom(std::string_view a, std::string_view b, std::size_t from) const {
  if (!Orders()) return 0;
  const std::size_t n = std::min(a.size(), b.size());
  if (mode_ == 1) {
    // Without this test n - from would wrap around when the shorter line ends before from; the
    // lengths then decide.
    if (n > from) {
      if (const int r = std::memcmp(a.data() + from, b.data() + from, n - from); r != 0) return r;
    }
  } else {
    const auto& upper = UpperTable();
    for (std::size_t i = from; i < n; ++i) {
      const int ca = upper[static_cast<std::uint8_t>(a[i])];
      const int cb = upper[static_cast<std::uint8_t>(b[i])];
      if (ca != cb) return ca - cb;
    }
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::uint64_t LineOrder::Prefix(std::string_view line) const {
  const std::size_t n = std::min<std::size_t>(line.size(), 8);
  std::uint64_t prefix = 0;
  if (mode_ == 0) {
    const auto& upper = UpperTable();
    for (std::size_t i = 0; i < n; ++i) {
      prefix |= std::uint64_t{upper[static_cast<std::uint8_t>(line[i])]} << (56 - 8 * i);
    }
  } else if (n == 8) {
    std::memcpy(&prefix, line.data(), 8);
    // The first byte has to be the most significant for numbers to sort as the bytes do.
    if constexpr (std::endian::native == std::endian::little) prefix = __builtin_bswap64(prefix);
  } else {
    // "AB" gives 0x4142000000000000, the same as "AB" followed by a zero byte, so a tie here still
    // needs the lengths compared.
    for (std::size_t i = 0; i < n; ++i) {
      prefix |= std::uint64_t{static_cast<std::uint8_t>(line[i])} << (56 - 8 * i);
    }
  }
  return prefix;
}

}  // namespace qv
