#include "text_cleanup/check_brackets.h"

#include "text_cleanup/text_lines.h"

namespace qv {

BracketChecker::BracketChecker(const CheckBracketsOptions& options) : options_(options) {}

bool BracketChecker::Close(char partner, char sign, std::size_t position) {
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
  for (std::size_t i = 0; i < line.size(); ++i) {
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
    report.historyCut = checker.CutHistory();
    if (afterLine) afterLine(checker, report);
    if (report.error) return false;
  }
  return true;
}

}  // namespace qv
