#include "search_replace/direct_replace.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_case.h"
#include "test_support.h"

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

std::string ReplaceOnce(const std::string& input, const DirectReplaceOptions& options) {
  std::string out;
  auto source = ReaderOver(input);
  auto sink = WriterInto(&out);
  RunDirectReplace(options, *source, *sink, nullptr);
  sink->Close();
  return out;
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

// Lines longer than the chunk are worked on in windows of the line.
std::string ReplaceInPieces(const std::string& input, const DirectReplaceOptions& options,
                            std::size_t chunk) {
  std::string out;
  auto source = ReaderOver(input, 3);
  auto sink = WriterInto(&out, 3);
  RunDirectReplace(options, *source, *sink, nullptr, chunk);
  sink->Close();
  return out;
}

void RunCases(const std::vector<DirectCase>& cases) {
  for (const DirectCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Replace(c.input, c.options), c.expected);
    for (const std::size_t chunk : {1, 2, 7}) {
      EXPECT_EQ(ReplaceInPieces(c.input, c.options, chunk), c.expected) << "pieces of " << chunk;
    }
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

// The rule spelt out: lines split as the text rules say, and at each position of the range the
// first pair in entry order that matches is replaced.
std::string ModelReplace(const std::string& input, const DirectReplaceOptions& o) {
  std::vector<std::string> searches;
  for (const SearchPair& pair : o.pairs) {
    searches.push_back(o.caseSensitive ? pair.search : ToUpper(pair.search));
  }
  std::vector<std::string> lines;
  std::string line;
  bool ended = false;
  for (std::size_t i = 0; i < input.size() && !ended; ++i) {
    if (input[i] == 26) {
      ended = true;
    } else if (input[i] == '\r') {
      lines.push_back(line);
      line.clear();
      if (i + 1 < input.size() && input[i + 1] == '\n') ++i;
    } else {
      line += input[i];
    }
  }
  if (!line.empty()) lines.push_back(line);
  std::string out;
  for (const std::string& text : lines) {
    const std::string compared = o.caseSensitive ? text : ToUpper(text);
    const std::size_t first = o.everywhere ? 0 : static_cast<std::size_t>(std::max(o.start, 1) - 1);
    const std::size_t last = o.everywhere ? text.size() : std::min<std::size_t>(text.size(), o.end);
    std::size_t p = 0;
    bool stopped = false;
    while (p < text.size()) {
      int hit = -1;
      for (std::size_t j = 0; !stopped && p >= first && p < last && j < searches.size(); ++j) {
        if (compared.compare(p, searches[j].size(), searches[j]) == 0) {
          hit = static_cast<int>(j);
          break;
        }
      }
      if (hit < 0) {
        out += text[p++];
        continue;
      }
      out += o.pairs[hit].replacement;
      p += searches[hit].size();
      stopped = o.stopAfterFirstHit;
    }
    out += "\r\n";
  }
  return out;
}

std::string RandomText(std::mt19937& random, std::size_t size) {
  static const std::string kBytes = "abcABC  -\t\r\r\n\n";
  std::string text;
  while (text.size() < size) text += kBytes[random() % kBytes.size()];
  return text;
}

// Up to twelve short texts of printable bytes (fallback where one would be empty), a range
// of positions of up to width columns and random switches.
DirectReplaceOptions RandomOptions(std::mt19937& random, const char* fallback, int width) {
  DirectReplaceOptions o;
  const int pairs = 1 + static_cast<int>(random() % kMaxSearchPairs);
  for (int j = 0; j < pairs; ++j) {
    std::string search = RandomText(random, 1 + random() % 4);
    search.erase(std::remove_if(search.begin(), search.end(), [](char c) { return c < 32; }),
                 search.end());
    if (search.empty()) search = fallback;
    o.pairs.push_back({search, std::string(random() % 3, 'X')});
  }
  o.everywhere = random() % 3 != 0;
  o.start = static_cast<int>(random() % 6);
  o.end = o.start + static_cast<int>(random() % static_cast<unsigned>(width));
  o.stopAfterFirstHit = random() % 4 == 0;
  o.caseSensitive = random() % 2 == 0;
  return o;
}

TEST(DirectReplace, GivesWhatTheRuleSpeltOutGives) {
  std::mt19937 random(7);
  for (int round = 0; round < testing::Rounds(200); ++round) {
    SCOPED_TRACE(round);
    DirectReplaceOptions o = RandomOptions(random, "b", 20);
    // Most texts are short; the first is longer than the line scanner's first read, so that
    // the scan for candidates starts again on a moved buffer.
    const std::size_t size = round == 0 ? 5 * kDefaultBufferSize / 4 : random() % 400;
    const std::string input = RandomText(random, size);
    // The long text once, the others with every buffer size.
    const std::string got = round == 0 ? ReplaceOnce(input, o) : Replace(input, o);
    const std::string expected = ModelReplace(input, o);
    // Megabyte strings are compared by their first difference, not by a diff of the whole.
    const auto diff = std::mismatch(got.begin(), got.end(), expected.begin(), expected.end());
    const auto at = static_cast<std::size_t>(diff.first - got.begin());
    ASSERT_TRUE(got == expected) << "first difference at " << at << ": got \""
                                 << got.substr(at > 20 ? at - 20 : 0, 40) << "\", expected \""
                                 << expected.substr(at > 20 ? at - 20 : 0, 40) << "\"";
    if (round > 0) {
      EXPECT_EQ(ReplaceInPieces(input, o, 1 + random() % 8), expected) << "in pieces";
    }
  }
}

// What a run shows: the copy, the lines counted, the progress as reported (a line reported for
// each of its pieces counted once) and the hits the display was told of.
struct Shown {
  std::string copy;
  std::int64_t lines = 0;
  std::vector<std::int64_t> progress;
  std::vector<Recorded> hits;
  bool escaped = false;
};

// Runs with every hit shown to the display, the Esc trap raised at line escAt (never at 0).
Shown RunShown(const std::string& input, DirectReplaceOptions o, std::int64_t escAt = 0) {
  Shown shown;
  o.shown = [&](const DirectHit& hit) {
    const std::size_t at = hit.position - 1 - hit.lineOffset;
    shown.hits.push_back({hit.lineNumber,
                          std::string(hit.line.substr(at, o.pairs[hit.pair].search.size())),
                          hit.position, hit.pair});
  };
  auto source = ReaderOver(input, 5);
  auto sink = WriterInto(&shown.copy, 5);
  const LineProgress progress = [&](std::int64_t line) {
    if (shown.progress.empty() || shown.progress.back() != line) shown.progress.push_back(line);
    if (line == escAt) throw EscTrap{};
  };
  try {
    shown.lines = RunDirectReplace(o, *source, *sink, progress);
  } catch (const EscTrap&) {
    shown.escaped = true;
  }
  sink->Close();
  return shown;
}

// Texts with every kind of line end, NUL, code 26 now and then, and lines longer than a block.
std::string AwkwardText(std::mt19937& random, std::size_t size) {
  static const std::string kBytes = std::string("abcABab  -\t\r\r\n\n\0", 16) + "\xff";
  std::string text;
  while (text.size() < size) {
    const unsigned kind = random() % 100;
    if (kind == 0) {
      text += '\x1a';
    } else if (kind < 4) {
      text += std::string(random() % 64, "aAb"[random() % 3]);
    } else {
      text += kBytes[random() % kBytes.size()];
    }
  }
  return text;
}

// Without a verification a source of several blocks is worked on in blocks by worker threads:
// the copy, the progress and the lines are those of one thread; the display is told of some of
// the hits one thread finds, the first among them, each with its line and position; the Esc
// trap leaves the copy of the lines before it.
TEST(DirectReplace, WorkersGiveWhatOneThreadGives) {
  std::mt19937 random(11);
  for (int round = 0; round < testing::Rounds(300); ++round) {
    SCOPED_TRACE(round);
    DirectReplaceOptions o = RandomOptions(random, "ab", 40);
    const std::string input = AwkwardText(random, random() % 2000);
    static constexpr std::size_t kBlocks[] = {1, 2, 7, 64, 4096};
    DirectReplaceOptions one = o;
    one.threads = 1;
    DirectReplaceOptions workers = o;
    workers.threads = 1 + static_cast<unsigned>(random() % 4);
    workers.blockBytes = kBlocks[random() % std::size(kBlocks)];
    SCOPED_TRACE(::testing::Message()
                 << workers.threads << " threads, blocks of " << workers.blockBytes);
    const Shown plain = RunShown(input, one);
    const Shown split = RunShown(input, workers);
    ASSERT_EQ(split.copy, plain.copy);
    EXPECT_EQ(split.copy, ModelReplace(input, o));
    EXPECT_EQ(split.lines, plain.lines);
    EXPECT_EQ(split.progress, plain.progress);
    ASSERT_EQ(split.hits.empty(), plain.hits.empty());
    if (!plain.hits.empty()) {
      EXPECT_EQ(split.hits.front(), plain.hits.front());
    }
    for (const Recorded& hit : split.hits) {
      EXPECT_NE(std::find(plain.hits.begin(), plain.hits.end(), hit), plain.hits.end())
          << "line " << hit.line << " position " << hit.position;
    }
    if (plain.lines > 0) {
      const std::int64_t escAt = 1 + static_cast<std::int64_t>(random() % plain.lines);
      const Shown plainEsc = RunShown(input, one, escAt);
      const Shown splitEsc = RunShown(input, workers, escAt);
      EXPECT_TRUE(splitEsc.escaped);
      EXPECT_EQ(splitEsc.copy, plainEsc.copy) << "Esc at line " << escAt;
    }
  }
}

TEST(DirectReplace, LetsTheEscTrapThrough) {
  testing::ExpectEscPassesThrough("a\r\nb\r\nc\r\n", 2,
                                  [](ByteReader& s, ByteWriter& w, const LineProgress& p) {
                                    RunDirectReplace(Pairs({{"a", "b"}}), s, w, p);
                                  });
}

// A line of 32 MiB without a line end, with a hit near its end and one across the border of
// two pieces: worked on in windows, each reported with the line's number; a verified hit names
// its position in the whole line and brings 80 bytes before it for the display.
TEST(DirectReplace, ALineLongerThanTheBufferGoesThroughInWindows) {
  constexpr std::size_t kLength = std::size_t{32} << 20;
  std::string line(kLength, 'x');
  line.replace(kDefaultBufferSize - 1, 3, "ABC");
  line.replace(kLength - 10, 3, "ABC");
  DirectReplaceOptions o = Pairs({{"ABC", "-"}});
  std::vector<std::size_t> positions;
  o.verify = [&](const DirectHit& hit) {
    positions.push_back(hit.position);
    const std::size_t at = hit.position - 1 - hit.lineOffset;
    EXPECT_GE(at, 80u);
    EXPECT_EQ(hit.line.substr(at, 3), "ABC");
    return true;
  };
  std::vector<std::int64_t> reported;
  std::string out;
  auto source = ReaderOver(line, 1 << 16);
  auto sink = WriterInto(&out, 1 << 16);
  EXPECT_EQ(RunDirectReplace(o, *source, *sink, [&](std::int64_t n) { reported.push_back(n); }), 1);
  sink->Close();
  EXPECT_EQ(positions, (std::vector<std::size_t>{kDefaultBufferSize, kLength - 9}));
  std::string expected = line;
  expected.replace(kLength - 10, 3, "-");
  expected.replace(kDefaultBufferSize - 1, 3, "-");
  EXPECT_EQ(out, expected + "\r\n");
  EXPECT_GE(reported.size(), kLength / (2 * kDefaultBufferSize));
  EXPECT_EQ(std::count(reported.begin(), reported.end(), 1), static_cast<long>(reported.size()));
}

}  // namespace
}  // namespace qv
