/*
 * Checks the filter that proposes candidate positions for a set of search texts against a plain
 * byte-by-byte comparison. Random texts and data come from a small alphabet, so that matches are
 * frequent, and a fixed seed repeats the same cases in each run. Odd rounds compare without case.
 */
#include "search_replace/fingerprint_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_case.h"
#include "test_support.h"

namespace qv {
namespace {

std::array<std::uint8_t, 256> Map(bool fold) {
  std::array<std::uint8_t, 256> map{};
  for (int b = 0; b < 256; ++b) {
    map[b] = fold ? UpperTable()[b] : static_cast<std::uint8_t>(b);
  }
  return map;
}

// Only the data goes through the map, so text must already be in upper case when the map folds. p
// must not exceed the data's size, or the unsigned subtraction wraps.
bool MatchesAt(const std::string& data, std::size_t p, const std::string& text,
               const std::array<std::uint8_t, 256>& map) {
  if (data.size() - p < text.size()) return false;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (map[static_cast<std::uint8_t>(data[p + k])] != static_cast<std::uint8_t>(text[k])) {
      return false;
    }
  }
  return true;
}

// The filter may pass positions that do not match, never skip one that does, and hands out
// positions in increasing order within the range.
TEST(FingerprintFilter, PassesEveryMatchingPosition) {
  std::mt19937 random(11);
  const std::string alphabet = "abcdAB\xe4\x8e \r";
  for (int round = 0; round < testing::Rounds(200); ++round) {
    SCOPED_TRACE(round);
    const bool fold = round % 2 == 1;
    const auto map = Map(fold);
    std::vector<std::string> texts(1 + random() % 16);
    for (std::string& text : texts) {
      for (std::size_t k = 0, n = 1 + random() % 5; k < n; ++k) {
        text += alphabet[random() % alphabet.size()];
      }
      if (fold) text = ToUpper(text);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const auto filter = FingerprintFilter::Make(views, map);
    // The texts here are never empty, so a missing filter can only mean a processor without AVX2.
    if (!filter) GTEST_SKIP() << "no AVX2 here";
    std::string data;
    for (std::size_t i = 0, n = random() % 300; i < n; ++i) {
      data += alphabet[random() % alphabet.size()];
    }
    const std::size_t n = data.size();
    const std::string range = data;
    // The slack lies behind the range of n bytes. The comparison below cuts it off, so that a text
    // running into it does not count as a match.
    data.append(FingerprintFilter::kSlack, 'a');
    FingerprintFilter::Cursor cursor(*filter, data.data(), n);
    std::size_t next = cursor.Next(0);
    for (std::size_t p = 0; p < n; ++p) {
      bool matches = false;
      for (const std::string& text : texts)
        matches = matches || MatchesAt(data.substr(0, n), p, text, map);
      // The cursor is asked again only once p has passed its last answer. With next at 5, a match
      // at 3 fails the test, and Next(6) follows at p = 6.
      if (next < p) next = cursor.Next(p);
      ASSERT_LE(next, n);
      if (matches) {
        ASSERT_EQ(next, p) << "a matching position was passed over";
      }
    }
    EXPECT_EQ(cursor.Next(n), n);
  }
}

TEST(FingerprintFilter, RefusesAnEmptyText) {
  EXPECT_FALSE(FingerprintFilter::Make({"ab", ""}, Map(false)));
  EXPECT_FALSE(FingerprintFilter::Make({}, Map(false)));
}

}  // namespace
}  // namespace qv
