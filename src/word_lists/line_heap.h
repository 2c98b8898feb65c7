// The heads of sorted runs of lines during a merge, compared as their bytes: the smallest on
// top.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

namespace qv {

// The head of a run of lines during their merge: its first eight bytes as a number (mode 1's
// prefix), which decide most comparisons, and the line.
struct LineHead {
  std::uint64_t prefix = 0;
  std::string_view line;
  std::size_t run = 0;
};

inline bool Before(const LineHead& a, const LineHead& b) {
  if (a.prefix != b.prefix) return a.prefix < b.prefix;
  return a.line < b.line;
}

// A heap of the heads, the smallest on top, that replaces its top in one pass down.
class LineHeap {
 public:
  bool Empty() const { return heads_.empty(); }
  const LineHead& Top() const { return heads_[0]; }
  void Push(const LineHead& head) {
    heads_.push_back(head);
    for (std::size_t i = heads_.size() - 1; i > 0 && Before(heads_[i], heads_[(i - 1) / 2]);) {
      std::swap(heads_[i], heads_[(i - 1) / 2]);
      i = (i - 1) / 2;
    }
  }
  void ReplaceTop(const LineHead& head) {
    heads_[0] = head;
    SiftDown();
  }
  void PopTop() {
    heads_[0] = heads_.back();
    heads_.pop_back();
    if (!heads_.empty()) SiftDown();
  }

 private:
  void SiftDown() {
    const std::size_t n = heads_.size();
    for (std::size_t i = 0;;) {
      std::size_t least = i;
      for (const std::size_t child : {2 * i + 1, 2 * i + 2}) {
        if (child < n && Before(heads_[child], heads_[least])) least = child;
      }
      if (least == i) return;
      std::swap(heads_[i], heads_[least]);
      i = least;
    }
  }

  std::vector<LineHead> heads_;
};

}  // namespace qv
