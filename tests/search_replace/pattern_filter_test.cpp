#include "search_replace/pattern_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_case.h"

namespace qv {
namespace {

std::array<std::uint8_t, 256> Identity() {
  std::array<std::uint8_t, 256> map{};
  for (int b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b);
  return map;
}

// Positions where a text's first and last byte match, the text fitting before the end.
bool Candidate(const std::vector<std::string>& texts, const std::array<std::uint8_t, 256>& map,
               const std::string& data, std::size_t p) {
  for (const std::string& t : texts) {
    if (p + t.size() > data.size()) continue;
    if (map[static_cast<std::uint8_t>(data[p])] == static_cast<std::uint8_t>(t.front()) &&
        map[static_cast<std::uint8_t>(data[p + t.size() - 1])] ==
            static_cast<std::uint8_t>(t.back())) {
      return true;
    }
  }
  return false;
}

TEST(PatternFilter, FindsExactlyTheCandidates) {
  std::mt19937 random(11);
  const std::string alphabet = "abAB x\x84\x8e";
  for (int round = 0; round < 400; ++round) {
    const bool fold = random() % 2 == 0;
    const auto map = fold ? UpperTable() : Identity();
    std::vector<std::string> texts(1 + random() % 5);
    for (std::string& t : texts) {
      t.resize(1 + random() % 6);
      for (char& c : t)
        c = static_cast<char>(map[static_cast<std::uint8_t>(alphabet[random() % 8])]);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const auto filter = PatternFilter::Make(views, map);
    ASSERT_TRUE(filter.has_value());
    std::string data(random() % 80, ' ');
    for (char& c : data) c = alphabet[random() % alphabet.size()];
    std::string padded = data + std::string(PatternFilter::kSlack, 'a');
    PatternFilter::Cursor cursor(*filter, padded.data(), data.size());
    for (std::size_t from = 0; from <= data.size(); ++from) {
      std::size_t want = from;
      while (want < data.size() && !Candidate(texts, map, data, want)) ++want;
      ASSERT_EQ(cursor.Next(from), want) << "round " << round << " from " << from;
    }
  }
}

TEST(PatternFilter, RefusesTextsItCannotScan) {
  const auto map = UpperTable();
  EXPECT_FALSE(PatternFilter::Make({"a", ""}, map).has_value());
  EXPECT_FALSE(PatternFilter::Make({std::string(PatternFilter::kSlack, 'x')}, map).has_value());
  // "A" is compared as itself, "a" and 166: three values for each end.
  EXPECT_TRUE(PatternFilter::Make({"AA", "AB"}, map).has_value());
  std::vector<std::string> distinct;
  for (char c = 'A'; c <= 'Z'; ++c) distinct.push_back(std::string(1, c) + "A");
  const std::vector<std::string_view> views(distinct.begin(), distinct.end());
  EXPECT_FALSE(PatternFilter::Make(views, map).has_value());
}

}  // namespace
}  // namespace qv
