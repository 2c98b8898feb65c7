// The punctuation correction of the text manipulations, one line at a time: blanks before and
// after signs, missing blanks, capitals after a full stop and inside words, double blanks and
// runs of signs. No I/O.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace qv {

class PunctuationFixer {
 public:
  // Without fastPaths every byte goes through the full rules (the reference for the tests).
  PunctuationFixer(bool severalFullStops, bool specialCharacters, bool sharpS,
                   bool fastPaths = true);

  // Writes the corrected line f from out on and returns the end of what was written.
  // Requires: room for two bytes and 16 more per byte of f, and 16 readable bytes after f.
  char* Fix(std::string_view f, char* out) const;

 private:
  // What one byte becomes: itself changed, or a blank and itself; NUL stands for a dropped byte.
  struct Piece {
    Piece() = default;
    explicit Piece(char c) : first(c) {}
    bool Is(char c) const { return size == 1 && first == c; }
    void PutBlankBefore() {
      second = first;
      first = ' ';
      size = 2;
    }
    char first = '\0';
    char second = '\0';
    int size = 1;
  };

  // One position p (from 2) of the correction; prev is f[p - 1] as corrected so far.
  // How many of the 16 bytes at at, from position 3 of a line on, surely stay as they are.
  std::size_t QuietBytes(const char* at) const;
  // Out of line: it is the rare path, and inlined it would crowd the fast loop's registers.
  [[gnu::noinline]] void Step(std::string_view f, std::size_t p, char prev, bool& seen,
                              Piece& h) const;

  bool several_;
  bool special_;
  bool sharp_;
  bool fastPaths_;
  // Bytes with a class of their own, by flags.
  std::array<std::uint16_t, 256> classes_{};
};

}  // namespace qv
