/*
 * Checks brackets with a stack: an opening sign is pushed with its place, and a closing sign must
 * find its partner on top. RunCheckBrackets feeds the lines to one BracketChecker, whose stack
 * lives on from line to line, so a pair may span lines. NextSign jumps over bytes that are no
 * signs, CheckLine decides what a sign does, and Close pops the partner or records the error. The
 * history holds signs that passed, and cut_ counts those removed from it.
 */
#include "text_cleanup/check_brackets.h"

#include <bit>
#include <cstring>

#include "text_cleanup/text_lines.h"

namespace qv {

BracketChecker::BracketChecker(const CheckBracketsOptions& options) : options_(options) {
  for (const char c : {'(', ')', '[', ']', '{', '}'}) isSign_[static_cast<std::uint8_t>(c)] = true;
  if (options_.extraPair) {
    isSign_[static_cast<std::uint8_t>(options_.startSign)] = true;
    isSign_[static_cast<std::uint8_t>(options_.closeSign)] = true;
  }
}

// Most lines hold no sign at all: 16 bytes at a time are compared with the eight signs (the
// extra pair stands in for a bracket when there is none).
std::size_t BracketChecker::NextSign(std::string_view line, std::size_t from) const {
  // Each byte is handed back as a possible sign. CheckLine ignores those that are none, so the
  // result equals that of the skipping scan.
  if (options_.plainScan) return from;
  using Vector = std::uint8_t __attribute__((vector_size(16)));
  constexpr std::size_t kLanes = sizeof(Vector);
  const auto start = static_cast<std::uint8_t>(options_.extraPair ? options_.startSign : '(');
  const auto close = static_cast<std::uint8_t>(options_.extraPair ? options_.closeSign : ')');
  while (line.size() - from >= kLanes) {
    Vector bytes;
    std::memcpy(&bytes, line.data() + from, kLanes);
    const Vector hits = reinterpret_cast<Vector>((bytes == '(') | (bytes == ')') | (bytes == '[') |
                                                 (bytes == ']') | (bytes == '{') | (bytes == '}') |
                                                 (bytes == start) | (bytes == close));
    std::uint64_t halves[2];
    std::memcpy(halves, &hits, sizeof halves);
    // A matching lane is all ones, so the trailing zero bits divided by 8 give its index: a first
    // hit in the third byte leaves 16 zero bits, hence from + 2. This relies on little-endian byte
    // order.
    if (halves[0] != 0) return from + static_cast<std::size_t>(std::countr_zero(halves[0])) / 8;
    if (halves[1] != 0) {
      return from + 8 + static_cast<std::size_t>(std::countr_zero(halves[1])) / 8;
    }
    from += kLanes;
  }
  while (from < line.size() && !isSign_[static_cast<std::uint8_t>(line[from])]) ++from;
  return from;
}

bool BracketChecker::Close(char partner, char sign, std::size_t position) {
  // A closing sign with nothing open is an error too. The stack and the history then stay as they
  // were before the faulty sign.
  if (open_.empty() || open_.back().sign != partner) {
    error_ = {sign, lines_, static_cast<std::int64_t>(position)};
    return false;
  }
  open_.pop_back();
  history_ += sign;
  return true;
}

bool BracketChecker::CheckLine(std::string_view line) {
  ++lines_;
  for (std::size_t i = NextSign(line, 0); i < line.size(); i = NextSign(line, i + 1)) {
    const char c = line[i];
    const std::size_t position = i + 1;
    switch (c) {
      case '(':
      case '[':
      case '{':
        open_.push_back({c, lines_, static_cast<std::int64_t>(position)});
        history_ += c;
        break;
      case ')':
        if (!Close('(', c, position)) return false;
        break;
      case ']':
        if (!Close('[', c, position)) return false;
        break;
      case '}':
        if (!Close('{', c, position)) return false;
        break;
      default:
        break;
    }
    // The extra pair is looked at on its own, even when it shares a sign with the brackets.
    if (!options_.extraPair) continue;
    // With the extra pair ( and >, a single ( is pushed twice and counted twice, so it takes both
    // ) and > to close it.
    if (c == options_.startSign) {
      open_.push_back({c, lines_, static_cast<std::int64_t>(position)});
      history_ += c;
    } else if (c == options_.closeSign && !Close(options_.startSign, c, position)) {
      return false;
    }
  }
  return true;
}

bool BracketChecker::CutHistory() {
  if (history_.size() <= kHistoryLimit) return false;
  // One line can add more than one cut takes away: cut until the history fits its rows again.
  const std::size_t cuts = (history_.size() - kHistoryLimit + kHistoryCut - 1) / kHistoryCut;
  // The number of cuts is rounded up: 700 signs are 210 too many, which makes 2 cuts, removes 280
  // and leaves 420.
  history_.erase(0, cuts * kHistoryCut);
  cut_ += static_cast<std::int64_t>(cuts * kHistoryCut);
  return true;
}

bool RunCheckBrackets(
    BracketChecker& checker, ByteReader& source,
    const std::function<void(const BracketChecker&, const BracketLine&)>& afterLine) {
  TextLines lines(source);
  BracketLine report;
  while (lines.Next(report.text)) {
    report.error = !checker.CheckLine(report.text);
    // Cut before the callback, so that afterLine never sees more than kHistoryLimit signs.
    report.historyCut = checker.CutHistory();
    if (afterLine) afterLine(checker, report);
    if (report.error) return false;
  }
  return true;
}

}  // namespace qv
