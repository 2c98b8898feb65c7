/*
 * Tests whether a line contains the condition text, and adds a blank at both ends of a line when
 * blanks are simulated.
 */
#include "search_replace/list_line.h"

#include "platform/text_case.h"

namespace qv {

LineCondition::LineCondition(const ListReplaceOptions& options)
    : text_(options.conditionCaseSensitive ? options.condition : ToUpper(options.condition)),
      exact_(options.conditionCaseSensitive) {
  if (text_.empty()) return;
  // When case is ignored, both cases of the first letter enter the set, so the scan runs on
  // unchanged line bytes.
  for (int b = 0; b < 256; ++b) {
    const char compared = exact_ ? static_cast<char>(b) : UpperChar(static_cast<char>(b));
    if (compared == text_.front()) firsts_.Add(static_cast<std::uint8_t>(b));
  }
}

bool LineCondition::Holds(std::string_view line) const {
  if (text_.empty()) return true;
  if (line.size() < text_.size()) return false;
  // A line of 10 bytes and a text of 3 give 8: p runs from 0 to 7.
  const std::size_t last = line.size() - text_.size() + 1;  // positions where it may begin
  for (std::size_t p = firsts_.Find(line.data(), 0, last); p < last;
       p = firsts_.Find(line.data(), p + 1, last)) {
    // The set has already matched the first byte.
    std::size_t k = 1;
    while (k < text_.size() && (exact_ ? line[p + k] : UpperChar(line[p + k])) == text_[k]) {
      ++k;
    }
    if (k == text_.size()) return true;
  }
  return false;
}

std::string_view PrepareLine(std::string_view line, bool simulate, std::vector<char>& buffer) {
  static_assert(LineScanner::kSlack >= PatternFilter::kSlack);
  static_assert(LineScanner::kSlack >= StartFilter::kSlack);
  static_assert(LineScanner::kSlack >= TrieStartTable::kSlack);
  static_assert(LineScanner::kSlack >= ListOutput::kOverrun);
  if (!simulate) return line;
  // The view returned points into buffer, so the next call with the same buffer overwrites it.
  const std::size_t size = line.size() + 2;
  if (buffer.size() < size + LineScanner::kSlack) buffer.resize(size + LineScanner::kSlack);
  buffer[0] = ' ';
  std::memcpy(buffer.data() + 1, line.data(), line.size());
  buffer[size - 1] = ' ';
  return std::string_view(buffer.data(), size);
}

}  // namespace qv
