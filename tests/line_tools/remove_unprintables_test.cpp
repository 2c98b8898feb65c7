/*
 * Checks RunRemoveUnprintables in its two modes. Word mode keeps runs of accepted bytes that reach
 * a minimum length and separates them by blanks; listing mode keeps accepted bytes and puts a
 * marker for each gap. Clean makes one run and can hand back the line count, and Check repeats a
 * table at all the shared buffer sizes. The random tests compare listing mode with ListingModel,
 * and word mode with the engine's own plainWords run on the same input and options.
 */
#include "line_tools/remove_unprintables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

struct Case {
  std::string name;
  std::string input;
  RemoveUnprintablesOptions options;
  std::string expected;
};

std::string Clean(const std::string& input, RemoveUnprintablesOptions options,
                  std::size_t bufferSize, std::int64_t* lines = nullptr) {
  std::string out;
  auto source = ReaderOver(input, bufferSize);
  auto copy = WriterInto(&out, bufferSize);
  options.chunkSize = bufferSize;
  const std::int64_t count = RunRemoveUnprintables(options, *source, *copy);
  copy->Close();
  if (lines) *lines = count;
  return out;
}

void Check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    for (const std::size_t size : kBufferSizes) {
      SCOPED_TRACE(c.name + ", buffer " + std::to_string(size));
      EXPECT_EQ(Clean(c.input, c.options, size), c.expected);
    }
  }
}

RemoveUnprintablesOptions Words(int minWordLength = 3, bool oneSpaceOnly = true) {
  RemoveUnprintablesOptions options;
  options.minWordLength = minWordLength;
  options.oneSpaceOnly = oneSpaceOnly;
  return options;
}

RemoveUnprintablesOptions Listing() {
  RemoveUnprintablesOptions options;
  options.listingMode = true;
  return options;
}

TEST(RemoveUnprintables, WordModeKeepsWordsOfTheMinimalLength) {
  // Words below the minimum go together with their blank, so on and a vanish between sat and mat.
  // In these cases the closing CR LF comes only when the source ends inside a word that is long
  // enough: abc de ends in a short word, and mat is already closed by its line end.
  Check({
      {"the cat sat on a mat", "the cat sat on a mat\r\n", Words(), " the cat sat mat"},
      {"lines run together", "one two\r\nsix ab\r\nten", Words(), " one two six ten\r\n"},
      {"blanks add up", "ab   cd", Words(1, false), " ab   cd\r\n"},
      {"a dropped byte separates by one blank",
       "ab\x01"
       "cd",
       Words(1, false), " ab cd\r\n"},
      {"one space only", "abc   def", Words(), " abc def\r\n"},
      {"a long word", "abcdefghijkl", Words(), " abcdefghijkl\r\n"},
      {"too short at the end", "abc de", Words(), " abc"},
      {"parentheses and hyphens stay", "(ab-c)", Words(), " (ab-c)\r\n"},
      {"empty source", "", Words(), ""},
  });
}

TEST(RemoveUnprintables, WordModeClassifiesByTheChosenClasses) {
  RemoveUnprintablesOptions signs = Words(2);
  signs.allowSigns = true;
  RemoveUnprintablesOptions special = Words();
  special.allowSpecial = true;
  // WordStar conversion takes off the high bit: 225 - 128 = 97, the code of a, so b\xe1t comes out
  // as bat.
  RemoveUnprintablesOptions wordStar = Words();
  wordStar.wordStarConversion = true;
  RemoveUnprintablesOptions retain = Words();
  retain.retainCrLf = true;
  // A kept EOF sign belongs to the word. ab and cd have two letters each and would fall below the
  // minimum of 3, but joined by the sign they count as one word and are written.
  RemoveUnprintablesOptions keepEof = Words();
  keepEof.removeEof = false;
  RemoveUnprintablesOptions eofToCrLf = keepEof;
  eofToCrLf.eofToCrLf = true;
  Check({
      {"signs dropped", "a!b", Words(), ""},
      {"signs allowed", "a!b ab|cd", signs, " a!b ab cd\r\n"},
      {"special dropped", "b\xe1t", Words(), ""},
      {"special allowed", "b\xe1t \x84\x82\xa8", special, " b\xe1t \x84\x82\xa8\r\n"},
      {"WordStar makes 225 a letter", "b\xe1t", wordStar, " bat\r\n"},
      {"line ends travel inside words", "one two\r\nsix", retain, " one two\r\nsix\r\n"},
      {"an EOF sign kept in the word",
       "ab\x1a"
       "cd",
       keepEof,
       " ab\x1a"
       "cd\r\n"},
      {"an EOF sign to CR LF",
       "ab\x1a"
       "cd",
       eofToCrLf, " ab\r\ncd\r\n"},
      {"an EOF sign removed",
       "abc\x1a"
       "def",
       Words(), " abc def\r\n"},
  });
}

TEST(RemoveUnprintables, ListingModeMarksGaps) {
  // A gap of one or two bytes becomes one blank, three become three underscores, and four or more
  // the fixed marker of blank, underscore, blank. A closing CR LF is added every time, so an empty
  // source gives one line end.
  Check({
      {"two dropped bytes", std::string("A\0\0B", 4), Listing(), "A B\r\n"},
      {"three dropped bytes", std::string("A\0\0\0B", 5), Listing(), "A___B\r\n"},
      {"five dropped bytes", std::string("A\0\0\0\0\0B", 7), Listing(), "A _ B\r\n"},
      {"one dropped byte", "a|b", Listing(), "a b\r\n"},
      {"line ends stay", "ab\r\ncd\r\n", Listing(), "ab\r\ncd\r\n\r\n"},
      {"no final line end", "ab\r\ncd", Listing(), "ab\r\ncd\r\n"},
      {"a gap at the end", std::string("ab\0", 3), Listing(), "ab \r\n"},
      {"an EOF sign becomes CR LF",
       "a\x1a"
       "b",
       Listing(), "a\r\nb\r\n"},
      {"German letters and braces stay", "\x84\x82}\xe1\x7f", Listing(), "\x84 }\xe1 \r\n"},
      {"empty source", "", Listing(), "\r\n"},
  });
}

TEST(RemoveUnprintables, CountsLines) {
  struct Count {
    std::string name;
    std::string input;
    RemoveUnprintablesOptions options;
    std::int64_t lines;
  };
  // The input has two CR and two LF, and the count starts at 1, so 3 comes out whichever code a
  // mode counts.
  const std::vector<Count> counts = {
      {"listing counts CR", "a\rb\nc\r\n", Listing(), 3},
      {"word mode counts LF", "a\rb\nc\r\n", Words(), 3},
  };
  for (const Count& c : counts) {
    SCOPED_TRACE(c.name);
    std::int64_t lines = 0;
    Clean(c.input, c.options, 7, &lines);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(RemoveUnprintables, UnwindsOnEsc) {
  for (const RemoveUnprintablesOptions& options : {Words(), Listing()}) {
    std::string out;
    auto source = ReaderOver("a\r\nb\r\nc\r\n", 2);
    auto copy = WriterInto(&out, 2);
    auto progress = [](std::int64_t) { throw EscTrap{}; };
    EXPECT_THROW(RunRemoveUnprintables(options, *source, *copy, progress), EscTrap);
  }
}

// Word mode by blocks (one blank between words, no EOF sign that grows) against the byte model:
// words and gaps of every length around the block boundaries, random bytes among them.
TEST(RemoveUnprintables, WordBlocksAgreeWithTheByteModel) {
  std::mt19937 random(4711);
  for (int round = 0; round < testing::Rounds(600); ++round) {
    std::string input;
    const std::size_t count = round % 40 == 0 ? 5000 : random() % 80;
    for (std::size_t i = 0; i < count; ++i) {
      // One run in four can reach 139 bytes, the others stay below 10. kind is drawn once per run,
      // so a run is all letters, all blanks, all from the short list of special bytes, or any
      // bytes.
      const std::size_t length = random() % 4 == 0 ? random() % 140 : random() % 10;
      const int kind = static_cast<int>(random() % 4);
      for (std::size_t j = 0; j < length; ++j) {
        const char letter = static_cast<char>('a' + random() % 26);
        const char other = "\0\x1a\r\n\x81\xe1\x8a\xff!."[random() % 10];
        input += kind == 0   ? letter
                 : kind == 1 ? ' '
                 : kind == 2 ? other
                             : static_cast<char>(random());
      }
    }
    RemoveUnprintablesOptions options;
    options.allowSpecial = random() % 2 == 0;
    options.allowSigns = random() % 2 == 0;
    options.minWordLength = 1 + static_cast<int>(random() % 9);
    options.retainCrLf = random() % 2 == 0;
    options.removeEof = random() % 2 == 0;
    options.wordStarConversion = random() % 4 == 0;
    // Every fifth round takes a size from 1 to 300 so that reads end at odd places; the rest go
    // through the first four shared sizes.
    const std::size_t size = round % 5 == 4 ? 1 + random() % 300 : kBufferSizes[round % 4];
    SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(size));
    std::int64_t blockLines = 0;
    std::int64_t byteLines = 0;
    const std::string blocks = Clean(input, options, size, &blockLines);
    options.plainWords = true;
    EXPECT_EQ(blocks, Clean(input, options, size, &byteLines));
    EXPECT_EQ(blockLines, byteLines);
  }
}

}  // namespace
}  // namespace qv

namespace qv {
namespace {

// Listing mode byte by byte, as a plain model of the gap marker.
std::string ListingModel(const std::string& input) {
  const std::string kept = std::string("\n\r}") + "\x81\x84\x8e\x94\x99\x9a\xae\xaf\xe1";
  std::string out;
  std::string marker;
  auto flush = [&] {
    // Gaps of one and two bytes are written alike, as one blank. With no gap open the marker is
    // empty and nothing is added, so flush can come before each kept byte.
    out += marker == "_" || marker == "__" ? std::string(" ") : marker;
    marker.clear();
  };
  for (const char c : input) {
    const auto b = static_cast<unsigned char>(c);
    // Tested first, since 26 is below 32 and would otherwise be taken for a dropped byte.
    if (b == 26) {
      flush();
      out += "\r\n";
    } else if ((b >= 32 && b <= 123) || kept.find(c) != std::string::npos) {
      flush();
      out += c;
    } else {
      marker += "_";
      // Grows by one underscore a byte and at the fourth turns into the fixed marker. That is 3
      // long itself, so the fifth byte makes it 4 again and it is reset to the same text, however
      // long the gap.
      if (marker.size() > 3) marker = " _ ";
    }
  }
  // A gap that reaches the end of the input has no kept byte after it to write its marker.
  flush();
  return out + "\r\n";
}

TEST(RemoveUnprintables, ListingModeAgreesWithTheModel) {
  std::mt19937 random(2024);
  const std::string text = "The quick brown fox\r\njumps.\r\n";
  for (int round = 0; round < testing::Rounds(500); ++round) {
    std::string input;
    // Now and then a copy of several of the writer's blocks.
    const std::size_t length = round % 100 == 0 ? 200000 + random() % 1000 : random() % 300;
    for (std::size_t i = 0; i < length; ++i) {
      input.push_back(random() % 3 == 0 ? text[random() % text.size()]
                                        : static_cast<char>(random() % 256));
    }
    // Ends in a gap of exactly 7, as the 40 letters close whatever came before; the output then
    // ends with the fixed marker and CR LF.
    if (round % 5 == 0) input += std::string(40, 'x') + std::string(7, '\0');
    SCOPED_TRACE("round " + std::to_string(round));
    RemoveUnprintablesOptions options = Listing();
    // The division changes the flag only after a full turn through the buffer sizes, so each size
    // is run with and without the vectors. With an even number of sizes, round % 2 would tie each
    // size to one setting.
    options.wideVectors = round / kBufferSizes.size() % 2 == 0;
    EXPECT_EQ(Clean(input, options, kBufferSizes[round % kBufferSizes.size()]),
              ListingModel(input));
  }
}

// Inputs for the vector code: whole vectors kept or dropped, groups of 8 with every mix of kept
// and dropped bytes and gaps carried across groups, vectors and reads, EOF signs inside groups.
TEST(RemoveUnprintables, ListingModeVectorsAgreeWithTheModel) {
  std::mt19937 random(77);
  auto bytes = [&](std::size_t n, const std::string& from) {
    std::string out;
    for (std::size_t i = 0; i < n; ++i) out.push_back(from[random() % from.size()]);
    return out;
  };
  std::string everyCode;
  for (int c = 0; c < 256; ++c) everyCode.push_back(static_cast<char>(c));
  std::string everyCodeBetween;
  for (int c = 0; c < 256; ++c) {
    // Puts 0 to 4 kept bytes before each code and 0 to 6 dropped ones after it. As 5 and 7 share
    // no factor, the 35 combinations all occur within the 256 codes.
    everyCodeBetween += std::string(c % 5, 'a') + static_cast<char>(c) + std::string(c % 7, '\0');
  }
  std::string gapRuns;
  for (int length = 0; length < 40; ++length) {
    // Gaps of 0 to 39 bytes behind one to three letters, so their starts move through the groups
    // of 8. The text is used twice, which puts a kept byte after the longest gap too.
    gapRuns +=
        std::string(1 + length % 3, 'k') + std::string(static_cast<std::size_t>(length), '\x01');
  }
  const std::string keptOrNot =
      std::string("ab\r\n}\x81\xe1", 7) + std::string("\0\x7f\xff\x1b", 4);
  const std::string withEof = keptOrNot + "\x1a";
  struct Input {
    std::string name;
    std::string bytes;
  };
  // In the last input 31 and 33 add up to 64, so after two even blocks the change from kept to
  // dropped falls at offset 159, one short of a multiple of 32.
  const std::vector<Input> inputs = {
      {"every code in order", everyCode + everyCode},
      {"every code between kept and dropped bytes", everyCodeBetween},
      {"gaps of every length", gapRuns + gapRuns},
      {"half kept", bytes(5000, keptOrNot)},
      {"EOF signs among them", bytes(5000, withEof)},
      {"random bytes", bytes(5000, everyCode)},
      {"kept vectors and dropped vectors", std::string(64, 'x') + std::string(64, '\0') +
                                               std::string(31, 'y') + std::string(33, '\x02') +
                                               "z"},
  };
  for (const Input& input : inputs) {
    for (const bool wide : {true, false}) {
      for (const std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7},
                                     std::size_t{33}, std::size_t{100}, std::size_t{4096}}) {
        SCOPED_TRACE(input.name + (wide ? ", vectors" : ", plain") + ", buffer " +
                     std::to_string(size));
        RemoveUnprintablesOptions options = Listing();
        options.wideVectors = wide;
        std::int64_t lines = 0;
        EXPECT_EQ(Clean(input.bytes, options, size, &lines), ListingModel(input.bytes));
        EXPECT_EQ(lines, 1 + std::count(input.bytes.begin(), input.bytes.end(), '\r'));
      }
    }
  }
}

// Word mode a run at a time against the byte-at-a-time model: random options over text, signs,
// control codes, EOF signs and code-page letters, with the line counts.
TEST(RemoveUnprintables, WordRunsAgreeWithTheByteModel) {
  std::mt19937 random(1917);
  const std::string pieces[] = {"word ",    "ab",      " ",        "  ",
                                "\r\n",     "\x1a",    "(x-1)",    "!?#",
                                "\x81\xe1", "\x8a",    "\xc1\xe2", std::string(1, '\0'),
                                "\x7f\xff", "12345678"};
  for (int round = 0; round < testing::Rounds(600); ++round) {
    std::string input;
    const std::size_t count = round % 50 == 0 ? 20000 : random() % 60;
    for (std::size_t i = 0; i < count; ++i) {
      input += random() % 4 == 0 ? std::string(1, static_cast<char>(random() % 256))
                                 : pieces[random() % std::size(pieces)];
    }
    RemoveUnprintablesOptions options;
    options.allowSpecial = random() % 2 == 0;
    options.allowSigns = random() % 2 == 0;
    options.minWordLength = 1 + static_cast<int>(random() % 9);
    // oneSpaceOnly and eofToCrLf are drawn here too, unlike in the block test above, which leaves
    // them at their defaults.
    options.oneSpaceOnly = random() % 2 == 0;
    options.retainCrLf = random() % 2 == 0;
    options.removeEof = random() % 2 == 0;
    options.eofToCrLf = random() % 2 == 0;
    options.wordStarConversion = random() % 4 == 0;
    const std::size_t size = kBufferSizes[round % kBufferSizes.size()];
    SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(size));
    std::int64_t runLines = 0;
    std::int64_t byteLines = 0;
    const std::string runs = Clean(input, options, size, &runLines);
    options.plainWords = true;
    EXPECT_EQ(runs, Clean(input, options, size, &byteLines));
    EXPECT_EQ(runLines, byteLines);
  }
}

}  // namespace
}  // namespace qv
