// Brackets check: reads the text lines of a source and checks that parentheses, square brackets,
// braces and an optional further pair of signs close in the right order, across lines. It stops
// at the first closing sign that does not close the innermost open sign, and tells which signs
// are still open at the end. Nothing is written. Progress is reported per line (after it); the
// Esc trap and file errors raised there or by the reader pass through.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/streams.h"

namespace qv {

struct CheckBracketsOptions {
  bool extraPair = false;
  char startSign = '<';  // the extra pair: codes 33-254, different from each other
  char closeSign = '>';
  bool plainScan = false;  // true: every byte looked at (the model of the skipping scan)
};

// A sign and where it stands: line from 1, position in its line from 1.
struct SignPlace {
  char sign = ' ';
  std::int64_t line = 0;
  std::int64_t position = 0;
};

// The check, line by line.
class BracketChecker {
 public:
  static constexpr std::size_t kHistoryLimit = 490;  // the history is cut when longer
  static constexpr std::size_t kHistoryCut = 140;    // signs removed from its front then

  explicit BracketChecker(const CheckBracketsOptions& options);

  // Checks the next line; false at a closing sign without its partner (Error() tells where).
  bool CheckLine(std::string_view line);
  // Cuts the history by kHistoryCut signs, as often as it takes to bring it back to its
  // limit; true when it did.
  bool CutHistory();

  // The signs that passed the check, in order, without the ones cut from the front.
  const std::string& History() const { return history_; }
  // All signs that passed the check.
  std::int64_t Found() const { return cut_ + static_cast<std::int64_t>(history_.size()); }
  std::int64_t Lines() const { return lines_; }
  // The faulty closing sign, after CheckLine returned false.
  const SignPlace& Error() const { return error_; }
  // The signs still open, outermost first.
  const std::vector<SignPlace>& Open() const { return open_; }

 private:
  bool Close(char partner, char sign, std::size_t position);
  // The position of the first sign of the check at or after from, or the line's size.
  std::size_t NextSign(std::string_view line, std::size_t from) const;

  CheckBracketsOptions options_;
  std::string history_;
  std::int64_t cut_ = 0;
  std::int64_t lines_ = 0;
  std::vector<SignPlace> open_;
  SignPlace error_;
  std::array<bool, 256> isSign_{};
};

// What the check of one line gave.
struct BracketLine {
  std::string_view text;
  bool error = false;       // the line holds the faulty closing sign
  bool historyCut = false;  // the history was cut after the line
};

// Checks every line of source, cutting the history after each one, and calls afterLine (which
// may raise the Esc trap) after each line. Returns false at the error.
bool RunCheckBrackets(
    BracketChecker& checker, ByteReader& source,
    const std::function<void(const BracketChecker&, const BracketLine&)>& afterLine);

// Choice 6 of the text manipulations.
void CheckBrackets();

}  // namespace qv
