/*
 * Compares the two filters with slow searches written out in this code, over random texts and
 * data. Candidate and StartsThere say for one position what a filter should find, and the tests
 * step a Cursor through the data and check each answer. PatternFilter has to return exactly the
 * next candidate or the end of the data, while StartFilter may also name positions where no text
 * starts, except close to the end. Texts are mapped before they are handed over, since the
 * comparisons map the data bytes alone.
 */
#include "search_replace/pattern_filter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_case.h"
#include "test_support.h"

namespace qv {
namespace {

// Maps each byte to itself, which makes the comparison exact; UpperTable takes its place for runs
// without case.
std::array<std::uint8_t, 256> Identity() {
  std::array<std::uint8_t, 256> map{};
  for (int b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b);
  return map;
}

// Positions where a text's first and last byte match, the text fitting before the end.
bool Candidate(const std::vector<std::string>& texts, const std::array<std::uint8_t, 256>& map,
               const std::string& data, std::size_t p) {
  // The texts must not be empty, as front and back are read. For "ABA" the data "AxA" is a
  // candidate too, because the bytes between the ends are not compared.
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
  for (int round = 0; round < testing::Rounds(400); ++round) {
    const bool fold = random() % 2 == 0;
    const auto map = fold ? UpperTable() : Identity();
    std::vector<std::string> texts(1 + random() % 5);
    for (std::string& t : texts) {
      t.resize(1 + random() % 6);
      // The texts go through the map here; an unmapped small letter could never equal a mapped
      // data byte.
      for (char& c : t)
        c = static_cast<char>(map[static_cast<std::uint8_t>(alphabet[random() % 8])]);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const auto filter = PatternFilter::Make(views, map);
    ASSERT_TRUE(filter.has_value());
    std::string data(random() % 80, ' ');
    for (char& c : data) c = alphabet[random() % alphabet.size()];
    // The slack is filled with a letter that can begin or end a text, so a scan that takes bytes
    // past data.size() for data reports a false hit.
    std::string padded = data + std::string(PatternFilter::kSlack, 'a');
    PatternFilter::Cursor cursor(*filter, padded.data(), data.size());
    // The range includes data.size() itself, where nothing is left and the cursor has to return
    // that same value.
    for (std::size_t from = 0; from <= data.size(); ++from) {
      std::size_t want = from;
      while (want < data.size() && !Candidate(texts, map, data, want)) ++want;
      ASSERT_EQ(cursor.Next(from), want) << "round " << round << " from " << from;
    }
  }
}

// One text whose end bytes are letters compared without case: the scan that keeps both cases of
// each end byte in registers, over ranges long enough for many blocks and ends at every offset
// within a block.
TEST(PatternFilter, FindsTheCandidatesOfOneTextWithoutCase) {
  std::mt19937 random(17);
  // The length is given so that the zero byte at the end belongs to the alphabet.
  const std::string alphabet("pPeEx \r\0", 8);
  const auto map = UpperTable();
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string text(1 + random() % 8, ' ');
    for (char& c : text)
      c = static_cast<char>(map[static_cast<std::uint8_t>("pPeE"[random() % 4])]);
    const auto filter = PatternFilter::Make({text}, map);
    ASSERT_TRUE(filter.has_value());
    std::string data(random() % 200, ' ');
    for (char& c : data) c = alphabet[random() % alphabet.size()];
    std::string padded = data + std::string(PatternFilter::kSlack, 'p');
    PatternFilter::Cursor cursor(*filter, padded.data(), data.size());
    // Steps of one to three make the cursor start at, between and behind the hits, with from never
    // going back.
    for (std::size_t from = 0; from <= data.size(); from += 1 + random() % 3) {
      std::size_t want = from;
      while (want < data.size() && !Candidate({text}, map, data, want)) ++want;
      ASSERT_EQ(cursor.Next(from), want) << "round " << round << " from " << from;
    }
  }
}

// An empty text has no end bytes to look for, and a text as long as the slack is refused as well.
TEST(PatternFilter, RefusesTextsItCannotScan) {
  const auto map = UpperTable();
  EXPECT_FALSE(PatternFilter::Make({"a", ""}, map).has_value());
  EXPECT_FALSE(PatternFilter::Make({std::string(PatternFilter::kSlack, 'x')}, map).has_value());
  // "A" is compared as itself, "a" and 166: three values for each end.
  EXPECT_TRUE(PatternFilter::Make({"AA", "AB"}, map).has_value());
  // All 26 texts end in "A", so it is the number of different first bytes that is too large here.
  std::vector<std::string> distinct;
  for (char c = 'A'; c <= 'Z'; ++c) distinct.push_back(std::string(1, c) + "A");
  const std::vector<std::string_view> views(distinct.begin(), distinct.end());
  EXPECT_FALSE(PatternFilter::Make(views, map).has_value());
}

// Whether the first min(3, size) bytes of a text match at p and the text fits before the end.
bool StartsThere(const std::vector<std::string>& texts, const std::array<std::uint8_t, 256>& map,
                 const std::string& data, std::size_t p, std::size_t compared) {
  for (const std::string& t : texts) {
    if (p + t.size() > data.size()) continue;
    std::size_t k = 0;
    // Compares no more than `compared` bytes. The check above makes sure the text fits, so p + k
    // stays inside the data.
    while (k < std::min(t.size(), compared) &&
           map[static_cast<std::uint8_t>(data[p + k])] == static_cast<std::uint8_t>(t[k])) {
      ++k;
    }
    if (k == std::min(t.size(), compared)) return true;
  }
  return false;
}

TEST(StartFilter, FindsEveryStartAndNoTextThatCannotFit) {
  std::mt19937 random(5);
  const std::string alphabet = "abAB x\t\xff\x84\x8e";
  for (int round = 0; round < testing::Rounds(400); ++round) {
    auto map = random() % 2 == 0 ? UpperTable() : Identity();
    // Half of the rounds let TAB and 255 compare as a blank, as the list replacement does when it
    // simulates blanks.
    if (random() % 2 == 0) map['\t'] = map[255] = ' ';
    // The list may be empty, and then no position is a start.
    std::vector<std::string> texts(random() % 12);
    for (std::string& t : texts) {
      t.resize(1 + random() % 5);
      for (char& c : t)
        c = static_cast<char>(map[static_cast<std::uint8_t>(alphabet[random() % 9])]);
    }
    const std::vector<std::string_view> views(texts.begin(), texts.end());
    const StartFilter filter(views, map);
    std::string data(random() % 150, ' ');
    for (char& c : data) c = alphabet[random() % alphabet.size()];
    const std::string padded = data + std::string(StartFilter::kSlack, 'a');
    StartFilter::Cursor cursor(filter, padded.data(), data.size());
    // Stays just behind the last candidate, so between two candidates Next is asked again from the
    // same place and must repeat its answer.
    std::size_t from = 0;
    for (std::size_t p = 0; p < data.size(); ++p) {
      SCOPED_TRACE("round " + std::to_string(round) + " position " + std::to_string(p));
      const std::size_t next = cursor.Next(from);
      const bool candidate = next == p;
      if (candidate) from = p + 1;
      // An answer before p would be a position the cursor had passed over in an earlier step.
      ASSERT_LE(p, next);
      // A text's start is always a candidate; at the last two positions only the texts that
      // fit there count, and they are judged exactly.
      const bool starts = StartsThere(texts, map, data, p, 40);
      ASSERT_TRUE(candidate || !starts);
      // With ten bytes of data, positions 8 and 9 must be exact, while up to position 7 a
      // candidate without a start is allowed.
      ASSERT_TRUE(p + 2 < data.size() || candidate == starts);
    }
  }
}

// Unlike PatternFilter, this filter accepts an empty text. Neither "abc" nor its first letter
// occurs in "xyz", so the answer 1 comes from the empty text alone.
TEST(StartFilter, AnEmptyTextStartsEverywhere) {
  const std::vector<std::string_view> texts = {"abc", ""};
  const StartFilter filter(texts, Identity());
  const std::string data = "xyz" + std::string(StartFilter::kSlack, ' ');
  StartFilter::Cursor cursor(filter, data.data(), 3);
  EXPECT_EQ(cursor.Next(1), 1u);
}

}  // namespace
}  // namespace qv
