#include "word_lists/merge_sort.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "platform/errors.h"
#include "platform/streams.h"
#include "platform/text_case.h"
#include "test_support.h"
#include "word_lists/line_order.h"
#include "word_lists/memory_sort.h"

namespace qv {
namespace {

using testing::ScratchDir;

// The eight tapes as described, step by step, over elements held in vectors; smaller(a, b)
// compares two of them.
template <class Element, class Smaller>
std::vector<Element> LiteralTapeSort(std::vector<Element> file, Smaller smaller) {
  for (;;) {
    std::array<std::vector<Element>, 8> tapes;
    int current = 0;
    for (std::size_t i = 0; i < file.size(); ++i) {
      // The first element follows the empty line, which nothing is smaller than.
      if (i > 0 && smaller(file[i], file[i - 1])) current = current == 7 ? 0 : current + 1;
      tapes[current].push_back(file[i]);
    }
    file.clear();
    std::array<std::size_t, 8> next{};
    std::array<Element, 8> head{};
    std::array<int, 8> status{};
    std::array<int, 8> saved{};
    for (int k = 0; k < 8; ++k) {
      if (tapes[k].empty()) {
        status[k] = saved[k] = -1;
      } else {
        head[k] = tapes[k][next[k]++];
      }
    }
    int runs = 0;
    bool cycleEnded = false;
    for (;;) {
      int kept = -1;
      for (int k = 0; k < 8; ++k) {
        if (status[k] != 0) continue;
        if (kept < 0 || smaller(head[k], head[kept])) kept = k;
      }
      if (kept < 0) {
        if (cycleEnded) break;
        status = saved;
        cycleEnded = true;
        ++runs;
        continue;
      }
      cycleEnded = false;
      const Element written = head[kept];
      file.push_back(written);
      if (next[kept] == tapes[kept].size()) {
        status[kept] = saved[kept] = -1;
      } else {
        head[kept] = tapes[kept][next[kept]++];
        if (smaller(head[kept], written)) status[kept] = -1;
      }
    }
    if (runs == 1) return file;
  }
}

// The literal tapes over the lines of a file, in a comparison mode.
class LiteralTapeModel {
 public:
  explicit LiteralTapeModel(int mode) : mode_(mode) {}

  std::string Sort(const std::string& bytes) const {
    std::vector<std::string> file;
    auto reader = ReaderOver(bytes);
    for (std::string line; reader->ReadLine(line);) file.push_back(line);
    std::string out;
    const auto smaller = [&](const std::string& a, const std::string& b) { return Smaller(a, b); };
    for (const std::string& line : LiteralTapeSort(std::move(file), smaller)) out += line + "\r\n";
    return out;
  }

 private:
  bool Smaller(const std::string& a, const std::string& b) const {
    if (mode_ == 1) return CompareBytes(a, b) < 0;
    if (mode_ == 0) return CompareBytes(ToUpper(a), ToUpper(b)) < 0;
    return false;
  }

  int mode_;
};

// Lines from a small alphabet with case pairs (also a code-page pair), so that runs, duplicates
// and lines equal without case distinction are frequent; assorted line ends.
std::string RandomText(std::mt19937& random, int lines) {
  static const std::string kAlphabet = {'a', 'A', 'b', 'B', 'z', '\x81', '\x9a', ' ', '\n'};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    // Long lines from few letters share their first bytes and repeat.
    const bool longLine = random() % 4 == 0;
    const int length = static_cast<int>(longLine ? 7 + random() % 12 : random() % 5);
    const std::size_t letters = longLine ? 3 : kAlphabet.size();
    for (int c = 0; c < length; ++c) text += kAlphabet[random() % letters];
    const bool last = i + 1 == lines;
    if (last && random() % 2 == 0) break;
    text += random() % 4 == 0 ? "\r" : "\r\n";
  }
  return text;
}

struct SortRun {
  const char* name;
  std::uint64_t budget;
  std::size_t bufferSize;
};

std::string SortWith(const std::string& bytes, int mode, const SortRun& run) {
  ScratchDir::Write("LIST.ASC", bytes);
  MergeSortOptions options;
  options.mode = mode;
  options.memoryBudget = run.budget;
  options.bufferSize = run.bufferSize;
  RunMergeSort(options, "LIST.ASC");
  for (int k = 1; k <= 8; ++k) {
    EXPECT_FALSE(ScratchDir::Exists("WSORT.$" + std::to_string(k))) << "tape " << k << " left";
  }
  return ScratchDir::Read("LIST.ASC");
}

const SortRun kMemory{"in memory", kDefaultSortMemory, 0};
const SortRun kDiskRuns[] = {
    {"disk, one line per chunk", 1, 0}, {"disk, small chunks", 400, 0}, {"disk, buffer 1", 1, 1},
    {"disk, buffer 2", 1, 2},           {"disk, buffer 7", 1, 7},
};

std::string SortInMemory(const std::string& bytes, int mode, LineGrouping grouping,
                         unsigned threads = 0) {
  std::string out;
  auto writer = WriterInto(&out);
  SortLinesInMemory(bytes, LineOrder(mode), *writer, grouping, threads);
  writer->Close();
  return out;
}

// The in-memory sort with and without grouping equal lines, in one thread and in several (the
// text cut into as many chunks, however small), and the whole file sort in memory and on disk,
// against the model.
void ExpectLikeTheModel(const std::string& text, int mode, bool alsoOnDisk) {
  const std::string expected = LiteralTapeModel(mode).Sort(text);
  for (const unsigned threads : {0u, 2u, 3u, 8u}) {
    SCOPED_TRACE("threads " + std::to_string(threads));
    EXPECT_EQ(SortInMemory(text, mode, LineGrouping::kTried, threads), expected) << "grouped";
    EXPECT_EQ(SortInMemory(text, mode, LineGrouping::kNever, threads), expected) << "not grouped";
  }
  if (!alsoOnDisk) return;
  EXPECT_EQ(SortWith(text, mode, kMemory), expected) << kMemory.name;
  for (const SortRun& run : kDiskRuns) EXPECT_EQ(SortWith(text, mode, run), expected) << run.name;
}

TEST(MergeSortFile, MatchesTheLiteralEightTapesOnRandomInputs) {
  ScratchDir dir;
  std::mt19937 random(20240601);
  for (int trial = 0; trial < testing::Rounds(100); ++trial) {
    const int lines = trial < 20 ? trial : static_cast<int>(random() % 400);
    const std::string text = RandomText(random, lines);
    for (const int mode : {0, 1}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", mode " + std::to_string(mode));
      // The file runs read byte by byte in places, so only some trials take them.
      ExpectLikeTheModel(text, mode, trial % 80 == 5);
    }
  }
}

TEST(MergeSortFile, MatchesTheLiteralEightTapesOnManyCaseEqualLines) {
  // Only case variants of a few keys: the tie order is all that is left to get right.
  ScratchDir dir;
  std::mt19937 random(7);
  static const char* const kVariants[] = {"ab", "Ab", "aB", "AB", "b", "B", "\x81", "\x9a"};
  for (int trial = 0; trial < 30; ++trial) {
    std::string text;
    const int lines = 50 + static_cast<int>(random() % 1500);
    for (int i = 0; i < lines; ++i) text += std::string(kVariants[random() % 8]) + "\r\n";
    SCOPED_TRACE("trial " + std::to_string(trial));
    ExpectLikeTheModel(text, 0, trial == 0);
  }
}

TEST(MergeSortFile, HandlesTheEdgeCases) {
  struct Case {
    const char* name;
    int mode;
    std::string input;
    std::string expected;
  };
  const Case cases[] = {
      {"empty file stays empty", 1, "", ""},
      {"sorted file keeps its content, line ends become CR LF", 1, "a\rb\r\nc", "a\r\nb\r\nc\r\n"},
      {"mode 0: the lower tape's line first", 0, "abc\r\nABC\r\nAbc\r\n", "abc\r\nABC\r\nAbc\r\n"},
      {"mode 0: a later run on tape 1 before an earlier one on tape 2", 0,
       "1\r\n \r\nA\r\n9\r\n8\r\n7\r\n6\r\n5\r\n4\r\n3\r\na\r\n",
       " \r\n1\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\na\r\nA\r\n"},
      {"mode 1: capitals first", 1, "apple\r\nBanana\r\ncherry\r\n",
       "Banana\r\napple\r\ncherry\r\n"},
      {"mode 0: without case distinction", 0, "cherry\r\nBanana\r\napple\r\n",
       "apple\r\nBanana\r\ncherry\r\n"},
      {"duplicates are kept", 1, "b\r\na\r\nb\r\na\r\n", "a\r\na\r\nb\r\nb\r\n"},
      {"nine descending lines", 1, "9\r\n8\r\n7\r\n6\r\n5\r\n4\r\n3\r\n2\r\n1\r\n",
       "1\r\n2\r\n3\r\n4\r\n5\r\n6\r\n7\r\n8\r\n9\r\n"},
      {"empty lines sort first", 1, "b\r\n\r\na\r\n", "\r\na\r\nb\r\n"},
      {"a prefix is the smaller", 1, "ab\r\na\r\n", "a\r\nab\r\n"},
      {"code 26 ends the text", 1,
       "b\r\na\x1a"
       "c\r\n",
       "a\r\nb\r\n"},
      {"an LF without CR belongs to the line", 1, "b\na\r\na\r\n", "a\r\nb\na\r\n"},
      {"code-page letters fold in mode 0", 0,
       "\x9a"
       "b\r\n\x81"
       "a\r\n",
       "\x81"
       "a\r\n\x9a"
       "b\r\n"},
      {"other modes leave the order", 2, "b\r\na\r", "b\r\na\r\n"},
  };
  ScratchDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(SortWith(c.input, c.mode, kMemory), c.expected);
    for (const SortRun& run : kDiskRuns) EXPECT_EQ(SortWith(c.input, c.mode, run), c.expected);
  }
}

TEST(MergeSortFile, SortsInMemoryOnlyWithinTheLimit) {
  struct Case {
    const char* name;
    std::string text;
    std::uint64_t limit;
    bool fitsInMode0;
    bool fitsInMode1;
  };
  std::string repeated;
  std::string variants;
  std::string distinct;
  for (int i = 0; i < 10000; ++i) {
    repeated += i % 2 == 0 ? "b\r\n" : "A\r\n";
    variants += i % 2 == 0 ? "a\r\n" : "A\r\n";
    distinct += std::to_string(10000 - i) + "\r\n";
  }
  // Sorting lines one by one takes 24 bytes a line, simulating the tapes 16 more.
  const Case cases[] = {
      {"repeated lines fit when grouped", repeated, 200000, true, true},
      {"distinct lines need their whole index", distinct, 200000, false, false},
      {"distinct lines within a larger limit", distinct, 300000, true, true},
      {"the tapes of case variants need more", variants, 200000, false, true},
      {"case variants within a larger limit", variants, 400000, true, true},
  };
  for (const Case& c : cases) {
    for (const int mode : {0, 1}) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      MemorySort sort;
      ASSERT_EQ(sort.Sort(c.text, LineOrder(mode), c.limit),
                mode == 0 ? c.fitsInMode0 : c.fitsInMode1);
      if (!(mode == 0 ? c.fitsInMode0 : c.fitsInMode1)) continue;
      std::string out;
      auto writer = WriterInto(&out);
      sort.Write(*writer);
      writer->Close();
      EXPECT_EQ(out, LiteralTapeModel(mode).Sort(c.text));
    }
  }
}

TEST(MergeSortFile, SortsALargeRepetitiveFileOnDiskLikeInMemory) {
  // A word list of a few hundred words, several chunks of each budget, a text end before the
  // file's end: mode 1 counts its distinct lines per chunk, mode 0 goes through the tapes.
  ScratchDir dir;
  std::mt19937 random(11);
  std::vector<std::string> words;
  for (int w = 0; w < 300; ++w)
    words.push_back(std::to_string(random() % 100000) + "WORD" + std::string(w % 7, 'x'));
  words.push_back("word0");
  std::string text;
  for (int i = 0; i < 300000; ++i)
    text += words[random() % words.size()] + (i % 97 == 0 ? "\r" : "\r\n");
  text +=
      "\x1a"
      "after the end\r\n";
  for (const int mode : {0, 1}) {
    const std::string expected = SortInMemory(text, mode, LineGrouping::kTried);
    for (const std::uint64_t budget : {std::uint64_t{300} << 10, std::uint64_t{1} << 20}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", budget " + std::to_string(budget));
      EXPECT_EQ(SortWith(text, mode, {"disk", budget, 0}), expected);
    }
  }
}

// Long lines that are case variants of a few keys, with exact repeats, and a few short ones: the
// order of equal lines decides most of the result, and the lines are long enough that their
// ranks fit budgets far below the file.
std::string CaseVariantText(std::mt19937& random, int lines) {
  static const char* const kKeys[] = {"alpha beta", "alpha Beta gamma", "zeta",
                                      "\x81"
                                      "ber",
                                      "b"};
  std::vector<std::string> seen;
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    if (!seen.empty() && random() % 3 == 0) {
      line = seen[random() % seen.size()];
    } else {
      const int words = random() % 8 == 0 ? 1 : 20 + static_cast<int>(random() % 40);
      for (int w = 0; w < words; ++w) line += kKeys[random() % 5 == 0 ? random() % 5 : w % 2];
      for (char& c : line) {
        if (random() % 3 == 0) c = UpperChar(c);
      }
      seen.push_back(line);
    }
    text += line + (random() % 9 == 0 ? "\r" : "\r\n");
  }
  return text;
}

TEST(MergeSortFile, SortsCaseVariantsBeyondTheBudgetLikeTheModel) {
  // From a budget the text fits but the simulation beside it does not, down to a tenth of the
  // file: the ranks found in memory or chunk by chunk, the file copied in one part or many.
  ScratchDir dir;
  std::mt19937 random(19);
  for (int trial = 0; trial < testing::Rounds(12); ++trial) {
    const int lines = 200 + static_cast<int>(random() % 1200);
    const std::string text = CaseVariantText(random, lines);
    const std::string expected = LiteralTapeModel(0).Sort(text);
    const std::uint64_t size = text.size();
    for (const std::uint64_t budget :
         {size + 30 * std::uint64_t(lines), size / 2, size / 5, size / 10}) {
      for (const std::size_t bufferSize : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
        SCOPED_TRACE("trial " + std::to_string(trial) + ", budget " + std::to_string(budget) +
                     ", buffer " + std::to_string(bufferSize));
        EXPECT_EQ(SortWith(text, 0, {"ranks", budget, bufferSize}), expected);
      }
    }
  }
}

TEST(MergeSortFile, SortsShortCaseVariantsWhoseTiesPassTheBudgetLikeTheModel) {
  // A few keys in many case variants: the text and its grouped index fit budgets that the
  // simulation beside them passes, so the simulation runs without the text.
  ScratchDir dir;
  std::mt19937 random(23);
  static const char* const kVariants[] = {"ab", "Ab", "aB", "AB", "b", "B", "\x81", "\x9a"};
  for (int trial = 0; trial < testing::Rounds(10); ++trial) {
    std::string text;
    const int lines = 20000 + static_cast<int>(random() % 20000);
    for (int i = 0; i < lines; ++i) text += std::string(kVariants[random() % 8]) + "\r\n";
    const std::string expected = LiteralTapeModel(0).Sort(text);
    for (const int perLine : {4, 8, 12}) {
      const std::uint64_t budget = text.size() + (std::uint64_t{1} << 17) + perLine * lines;
      SCOPED_TRACE("trial " + std::to_string(trial) + ", budget " + std::to_string(budget));
      EXPECT_EQ(SortWith(text, 0, {"ranks", budget, 0}), expected);
    }
  }
}

// Case variants of a few short keys among words and bytes of every kind, some lines long, a few
// hundred bytes and more; assorted line ends and a text without its last line end.
std::string TiesAmongWords(std::mt19937& random, int lines) {
  static const char* const kVariants[] = {"ab", "Ab", "aB", "AB", "b", "B", "\x81", "\x9a", ""};
  std::string text;
  for (int i = 0; i < lines; ++i) {
    std::string line;
    const unsigned roll = random() % 100;
    if (roll < 60) {
      line = kVariants[random() % 9];
    } else if (roll < 90) {
      for (unsigned c = random() % 9; c > 0; --c) line += "abAB zZ\x81\x9a"[random() % 10];
    } else if (roll < 99) {
      // Any byte but a CR or the text's end, long enough to be folded eight at a time; the
      // letters' neighbours ('@', '[', '`', '{') in plenty.
      for (unsigned c = 8 + random() % 20; c > 0; --c) {
        const char byte = random() % 2 == 0 ? "@[`{aAzZ"[random() % 8] : char(random() % 256);
        line += byte == '\r' || byte == '\x1a' ? 'r' : byte;
      }
    } else {
      line.assign(200 + random() % 5000, "aA"[random() % 2]);
    }
    text += line + (random() % 7 == 0 ? "\r" : "\r\n");
  }
  if (random() % 2 == 0) text += "Ab";
  return text;
}

TEST(MergeSortFile, SortsTiesStreamedThroughTheTapesLikeTheModel) {
  // Budgets far below a byte a line: in mode 0 the ranks, the simulation and the order all stay
  // on the tapes, in mode 1 the sorted chunks are merged at once; the file is read in many
  // chunks (some a single long line), with files of every buffer.
  ScratchDir dir;
  std::mt19937 random(41);
  for (int trial = 0; trial < testing::Rounds(10); ++trial) {
    const int lines = 1000 + static_cast<int>(random() % 4000);
    const std::string text = TiesAmongWords(random, lines);
    const int mode = trial % 3 == 2 ? 1 : 0;
    const std::string expected = LiteralTapeModel(mode).Sort(text);
    const SortRun runs[] = {{"budget 1", 1, 0},
                            {"budget 300", 300, 0},
                            {"budget 900, buffer 7", 900, 7},
                            {"a thirtieth of the file", text.size() / 30, 0},
                            {"budget 300, buffer 1", 300, 1}};
    for (const SortRun& run : runs) {
      // Byte by byte only once: it reads and writes a byte a call.
      if (run.bufferSize == 1 && trial > 0) continue;
      SCOPED_TRACE("trial " + std::to_string(trial) + ", mode " + std::to_string(mode) + ", " +
                   run.name);
      EXPECT_EQ(SortWith(text, mode, run), expected);
    }
  }
}

TEST(MergeSortFile, SortsMoreChunksThanOneMergeReadsThroughTheTapes) {
  // More than a megabyte at the smallest budget: more chunks than one merge of sorted chunks or
  // of their ranks reads at once, so the lines themselves go through the tapes; fewer at a
  // larger budget.
  ScratchDir dir;
  std::mt19937 random(43);
  std::string text;
  while (text.size() < (std::size_t{5} << 18)) text += TiesAmongWords(random, 1000);
  for (const int mode : {0, 1}) {
    // The sort in memory, which the other tests hold to the model: the model itself is slow on
    // this many lines.
    const std::string expected = SortInMemory(text, mode, LineGrouping::kTried);
    for (const std::uint64_t budget : {std::uint64_t{1}, std::uint64_t{1} << 18}) {
      SCOPED_TRACE("mode " + std::to_string(mode) + ", budget " + std::to_string(budget));
      EXPECT_EQ(SortWith(text, mode, {"tapes", budget, 0}), expected);
    }
  }
}

TEST(MergeSortFile, SimulatesTheTapesInThreadsLikeTheModel) {
  // Enough elements that the tapes are dealt and merged in parts, large cycles cut by rank:
  // random ranks, few ranks (long ties), sorted and descending stretches.
  std::mt19937 random(31);
  const auto rankOf = [](std::uint64_t e) { return e >> 32; };
  const auto smaller = [&](std::uint64_t a, std::uint64_t b) { return rankOf(a) < rankOf(b); };
  for (int trial = 0; trial < testing::Rounds(8); ++trial) {
    const std::size_t n = 100000 + random() % 400000;
    const std::uint64_t ranks = trial % 2 == 0 ? 5 : 1000000;
    std::vector<std::uint64_t> elements(n);
    for (std::size_t i = 0; i < n; ++i) {
      std::uint64_t rank = random() % ranks;
      if (trial % 4 == 1 && i % 100000 < 60000) rank = i;
      if (trial % 4 == 3 && i % 100000 < 60000) rank = n - i;
      elements[i] = rank << 32 | i;
    }
    const std::vector<std::uint64_t> expected = LiteralTapeSort(elements, smaller);
    for (const unsigned threads : {1u, 3u, 8u}) {
      SCOPED_TRACE("trial " + std::to_string(trial) + ", threads " + std::to_string(threads));
      std::vector<std::uint64_t> simulated = elements;
      std::vector<std::uint64_t> scratch;
      SimulateTapeMerge(simulated, scratch, threads);
      EXPECT_TRUE(simulated == expected);
    }
  }
}

TEST(MergeSortFile, DeletesTapesLeftFromBefore) {
  ScratchDir dir;
  ScratchDir::Write("WSORT.$3", "old");
  EXPECT_EQ(SortWith("b\r\na\r\n", 1, kMemory), "a\r\nb\r\n");
}

TEST(MergeSortFile, RefusesToSortATapeItself) {
  ScratchDir dir;
  ScratchDir::Write("WSORT.$2", "b\r\na\r\n");
  MergeSortOptions options;
  for (const std::uint64_t budget : {kDefaultSortMemory, std::uint64_t{1}}) {
    options.memoryBudget = budget;
    try {
      RunMergeSort(options, "WSORT.$2");
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), kErrFileAlreadyOpen);
    }
    EXPECT_EQ(ScratchDir::Read("WSORT.$2"), "b\r\na\r\n");
  }
}

TEST(MergeSortFile, MissingFileIsError53) {
  ScratchDir dir;
  try {
    MergeSortFile("NONE.ASC", 1);
    ADD_FAILURE() << "no error";
  } catch (const RuntimeError& error) {
    EXPECT_EQ(error.code(), kErrFileNotFound);
  }
}

}  // namespace
}  // namespace qv
