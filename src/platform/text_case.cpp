/*
 * Maps case through two 256-entry byte tables, and compares and trims byte strings. Each table
 * starts as the identity, so a byte without a case partner maps to itself, then takes the ASCII
 * letters and the pairs in kLetterPairs. ToUpper and ToLower look up every byte of a copy.
 */
#include "platform/text_case.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace qv {
namespace {

// Small letter, capital letter.
constexpr std::pair<std::uint8_t, std::uint8_t> kLetterPairs[] = {
    {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128}, {136, 210},
    {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146}, {147, 226}, {148, 153},
    {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157}, {160, 181}, {161, 214}, {162, 224},
    {163, 233}, {164, 165}, {166, 65},  {167, 79},  {198, 199}, {228, 229}, {231, 232}, {236, 237},
};

std::array<std::uint8_t, 256> Identity() {
  std::array<std::uint8_t, 256> t{};
  for (int i = 0; i < 256; ++i) t[i] = static_cast<std::uint8_t>(i);
  return t;
}

}  // namespace

const std::array<std::uint8_t, 256>& UpperTable() {
  // Built on the first call; later calls return the same table.
  static const auto table = [] {
    auto t = Identity();
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(c - 32);
    for (auto [small, capital] : kLetterPairs) t[small] = capital;
    return t;
  }();
  return table;
}

const std::array<std::uint8_t, 256>& LowerTable() {
  static const auto table = [] {
    auto t = Identity();
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(c + 32);
    // Only capitals of 128 and above go back to their pair: "Y" stays with the a-z rule.
    for (auto [small, capital] : kLetterPairs) {
      // So 166 goes up to 65, but 65 comes down to 97: lowering does not undo raising for such
      // letters.
      if (capital >= 128) t[capital] = small;
    }
    return t;
  }();
  return table;
}

std::string ToUpper(std::string_view text) {
  std::string out(text);
  const auto& t = UpperTable();
  // The cast keeps bytes of 128 and above from becoming negative indexes where char is signed.
  for (char& c : out) c = static_cast<char>(t[static_cast<std::uint8_t>(c)]);
  return out;
}

std::string ToLower(std::string_view text) {
  std::string out(text);
  const auto& t = LowerTable();
  for (char& c : out) c = static_cast<char>(t[static_cast<std::uint8_t>(c)]);
  return out;
}

int CompareBytes(std::string_view a, std::string_view b) {
  const std::size_t n = std::min(a.size(), b.size());
  // memcmp must not be given the null pointer that an empty view may hold.
  if (n > 0) {
    if (const int r = std::memcmp(a.data(), b.data(), n); r != 0) return r;
  }
  if (a.size() == b.size()) return 0;
  return a.size() < b.size() ? -1 : 1;
}

std::string_view TrimBlanks(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  // Text that is empty or all blanks ends here; substr would throw for a start of npos.
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  // For "  ab " first is 2 and last is 3, which gives a length of 2.
  return text.substr(first, last - first + 1);
}

}  // namespace qv
