#include "search_replace/direct_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine_runner.h"
#include "platform/cp437.h"

namespace qv {
namespace {

using testing::RunEngine;

struct DirectCase {
  const char* name;
  std::string input;
  DirectReplaceOptions options;
  std::string expected;
};

std::string Replace(const std::string& input, const DirectReplaceOptions& options) {
  return RunEngine(input, [&](ByteReader& source, ByteWriter& sink, const LineProgress& p) {
    RunDirectReplace(options, source, sink, p);
  });
}

DirectReplaceOptions Pairs(std::vector<SearchPair> pairs) {
  DirectReplaceOptions o;
  o.pairs = std::move(pairs);
  return o;
}

DirectReplaceOptions Range(std::vector<SearchPair> pairs, int start, int end) {
  DirectReplaceOptions o = Pairs(std::move(pairs));
  o.everywhere = false;
  o.start = start;
  o.end = end;
  return o;
}

void RunCases(const std::vector<DirectCase>& cases) {
  for (const DirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Replace(c.input, c.options), c.expected);
  }
}

TEST(DirectReplace, FirstMatchingTextInEntryOrderWins) {
  RunCases({
      {"earlier pair wins, later one where the earlier does not match", "ABAB",
       Pairs({{"AB", "x"}, {"A", "y"}}), "xx\r\n"},
      {"later pair only where no earlier one matches", "AAB", Pairs({{"AB", "x"}, {"A", "y"}}),
       "yx\r\n"},
      {"replaced text is not searched again", "AAA", Pairs({{"AA", "B"}}), "BA\r\n"},
      {"replacement holding the search text", "A A", Pairs({{"A", "AA"}}), "AA AA\r\n"},
      {"empty replacement deletes", "one two one", Pairs({{"one", ""}}), " two \r\n"},
      {"a text longer than the rest of the line does not match", "xab", Pairs({{"abc", "!"}}),
       "xab\r\n"},
      {"every line ends with CR LF, no end mark", "a\r\n\r\nb", Pairs({{"z", "y"}}),
       "a\r\n\r\nb\r\n"},
      {"twelve pairs", "abcdefghijkl",
       Pairs({{"a", "1"},
              {"b", "2"},
              {"c", "3"},
              {"d", "4"},
              {"e", "5"},
              {"f", "6"},
              {"g", "7"},
              {"h", "8"},
              {"i", "9"},
              {"j", "10"},
              {"k", "11"},
              {"l", "12"}}),
       "123456789101112\r\n"},
  });
}

TEST(DirectReplace, ComparesWithoutCaseUnlessAsked) {
  DirectReplaceOptions exact = Pairs({{"abc", "xYz"}});
  exact.caseSensitive = true;
  RunCases({
      {"upper case comparison, replacement as typed", "ABC aBc abc", Pairs({{"abc", "xYz"}}),
       "xYz xYz xYz\r\n"},
      {"code-page letter pairs", Cp("Äpfel äpfel"), Pairs({{Cp("äpfel"), "Obst"}}),
       "Obst Obst\r\n"},
      {"exact comparison", "ABC abc", exact, "ABC xYz\r\n"},
  });
}

TEST(DirectReplace, SearchesOnlyHitsThatBeginInTheRange) {
  RunCases({
      {"hit starting at the end position extends beyond it", "xxxxxxxxxABxAB",
       Range({{"AB", "-"}}, 5, 10), "xxxxxxxxx-xAB\r\n"},
      {"hit starting after the end position", "xxxxxxxxxxAB", Range({{"AB", "-"}}, 5, 10),
       "xxxxxxxxxxAB\r\n"},
      {"hit before the start position", "xxxABxxxxxxx", Range({{"AB", "-"}}, 5, 10),
       "xxxABxxxxxxx\r\n"},
      {"start behind the line", "AB", Range({{"AB", "-"}}, 5, 10), "AB\r\n"},
  });
}

struct Recorded {
  std::int64_t line;
  std::string text;
  std::size_t position;
  int pair;
  bool operator==(const Recorded&) const = default;
};

// Runs with a verification that answers from the list (then yes) and records every hit.
std::string Verified(const std::string& input, DirectReplaceOptions o, std::vector<bool> answers,
                     std::vector<Recorded>& hits) {
  std::size_t next = 0;
  o.verify = [&](const DirectHit& hit) {
    hits.push_back({hit.lineNumber, std::string(hit.line), hit.position, hit.pair});
    return next < answers.size() ? static_cast<bool>(answers[next++]) : true;
  };
  std::string out;
  auto source = ReaderOver(input, 3);
  auto sink = WriterInto(&out, 3);
  RunDirectReplace(o, *source, *sink, nullptr);
  sink->Close();
  return out;
}

TEST(DirectReplace, AsksForEveryHitAndTriesTheNextPairAfterANo) {
  std::vector<Recorded> hits;
  EXPECT_EQ(Verified("AB\r\nzAB", Pairs({{"AB", "x"}, {"A", "y"}}), {false, true, true}, hits),
            "yB\r\nzx\r\n");
  EXPECT_EQ(hits, (std::vector<Recorded>{{1, "AB", 1, 0}, {1, "AB", 1, 1}, {2, "zAB", 2, 0}}));

  hits.clear();
  EXPECT_EQ(Verified("ABAB", Pairs({{"AB", "x"}}), {false, false}, hits), "ABAB\r\n");
  EXPECT_EQ(hits, (std::vector<Recorded>{{1, "ABAB", 1, 0}, {1, "ABAB", 3, 0}}));
}

TEST(DirectReplace, StopsAtTheFirstHitOfALine) {
  DirectReplaceOptions o = Pairs({{"AB", "x"}, {"A", "y"}});
  o.stopAfterFirstHit = true;
  RunCases({{"only the first hit replaced", "ABAB\r\nAB", o, "xAB\r\nx\r\n"}});

  std::vector<Recorded> hits;
  EXPECT_EQ(Verified("ABAB\r\nAAB", o, {false, false}, hits), "ABAB\r\nAAB\r\n");
  // A refused first hit also ends the line's search, even for the next pair.
  EXPECT_EQ(hits, (std::vector<Recorded>{{1, "ABAB", 1, 0}, {2, "AAB", 1, 1}}));
}

TEST(DirectReplace, LetsTheEscTrapThrough) {
  testing::ExpectEscPassesThrough("a\r\nb\r\nc\r\n", 2,
                                  [](ByteReader& s, ByteWriter& w, const LineProgress& p) {
                                    RunDirectReplace(Pairs({{"a", "b"}}), s, w, p);
                                  });
}

}  // namespace
}  // namespace qv
