// The line order of the merge sort: bytes by unsigned code (mode 1) or their upper-case forms
// (mode 0), a prefix being the smaller; any other mode orders nothing.
#pragma once

#include <cstdint>
#include <string_view>

namespace qv {

class LineOrder {
 public:
  explicit LineOrder(int mode) : mode_(mode) {}
  int mode() const { return mode_; }
  bool Orders() const { return mode_ == 0 || mode_ == 1; }

  // <0, 0 or >0; always 0 when the mode orders nothing.
  int Compare(std::string_view a, std::string_view b) const;
  // Compare from byte `from` on; the bytes before it must compare equal.
  int CompareFrom(std::string_view a, std::string_view b, std::size_t from) const;
  bool Less(std::string_view a, std::string_view b) const { return Compare(a, b) < 0; }

  // The first eight bytes (folded in mode 0) as a big-endian number, zero-padded: a smaller
  // prefix means a smaller line, equal prefixes need Compare from byte min(8, lengths).
  std::uint64_t Prefix(std::string_view line) const;

 private:
  int mode_;
};

}  // namespace qv
