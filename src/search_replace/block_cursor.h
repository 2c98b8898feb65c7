// The candidates of one range in increasing order, from a filter that judges 64 positions at a
// time: filter.Mask(data, from, n) has bit i set when position from + i may begin a match (none
// at n or after), and filter.Everywhere() tells that every position is a candidate.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qv {

template <class Filter>
class BlockCursor {
 public:
  BlockCursor(const Filter& filter, const char* data, std::size_t n)
      : filter_(filter), data_(reinterpret_cast<const std::uint8_t*>(data)), n_(n) {}

  // The first candidate at or after from, or n.
  std::size_t Next(std::size_t from) {
    if (filter_.Everywhere()) return from;
    if (from >= block_ && from < block_ + 64) {
      const std::uint64_t rest = mask_ & (~std::uint64_t{0} << (from - block_));
      if (rest != 0) return block_ + static_cast<std::size_t>(__builtin_ctzll(rest));
      from = block_ + 64;
    }
    for (; from < n_; from += 64) {
      block_ = from;
      mask_ = filter_.Mask(data_, from, n_);
      if (mask_ != 0) return from + static_cast<std::size_t>(__builtin_ctzll(mask_));
    }
    return n_;
  }

 private:
  const Filter& filter_;
  const std::uint8_t* data_;
  std::size_t n_;
  std::size_t block_ = static_cast<std::size_t>(-1) / 2;  // no block yet
  std::uint64_t mask_ = 0;
};

}  // namespace qv
