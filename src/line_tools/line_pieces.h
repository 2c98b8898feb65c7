// A result line as a few pieces written one after the other, so that an edit that moves or
// inserts text needs no copy of the line: views into the line, into a paste line, into the
// options or into a run of blanks. Filled in place and never copied: a copy made right after
// the pieces were stored would wait for the stores to land.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {

namespace line_pieces_detail {

inline constexpr std::size_t kMaxBlanks = 10000;

constexpr std::array<char, kMaxBlanks> MakeBlanks() {
  std::array<char, kMaxBlanks> blanks{};
  blanks.fill(' ');
  return blanks;
}

// Made at compile time: a run of blanks needs neither a copy nor a check that it exists.
inline constexpr std::array<char, kMaxBlanks> kBlanks = MakeBlanks();

}  // namespace line_pieces_detail

class LinePieces {
 public:
  static constexpr std::size_t kMaxPieces = 5;
  static constexpr std::size_t kMaxBlanks = line_pieces_detail::kMaxBlanks;

  LinePieces() = default;
  LinePieces(const LinePieces&) = delete;
  LinePieces& operator=(const LinePieces&) = delete;

  void Clear() { count_ = 0; }
  // Appends a piece (empty ones are skipped). Requires: fewer than kMaxPieces pieces.
  void Add(std::string_view piece) {
    if (!piece.empty()) pieces_[count_++] = piece;
  }
  // n blanks. Requires: n <= kMaxBlanks.
  void AddBlanks(std::size_t n) { Add(std::string_view(line_pieces_detail::kBlanks.data(), n)); }
  // kMaxBlanks blanks, those of every run AddBlanks adds.
  static const char* Blanks() { return line_pieces_detail::kBlanks.data(); }
  static bool IsBlanks(std::string_view piece) {
    return reinterpret_cast<std::uintptr_t>(piece.data()) -
               reinterpret_cast<std::uintptr_t>(Blanks()) <
           kMaxBlanks;
  }

  bool Empty() const { return count_ == 0; }
  char Front() const { return pieces_[0].front(); }  // Requires: !Empty()
  std::size_t Size() const {
    std::size_t n = 0;
    for (std::size_t i = 0; i < count_; ++i) n += pieces_[i].size();
    return n;
  }
  const std::string_view* begin() const { return pieces_.data(); }
  const std::string_view* end() const { return pieces_.data() + count_; }
  std::string Joined() const {
    std::string whole;
    for (const std::string_view& piece : *this) whole.append(piece);
    return whole;
  }

 private:
  std::array<std::string_view, kMaxPieces> pieces_{};
  std::size_t count_ = 0;
};

}  // namespace qv
