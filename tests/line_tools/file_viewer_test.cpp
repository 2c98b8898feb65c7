/*
 * Tests how a text is split into numbered lines, shown in windows of rows and searched, with the
 * plain text reader as the authority. Expected line counts and contents come from reading the same
 * text line by line, and expected hits from a slow search over those lines, so the indexed code is
 * compared with a second, simpler path. The index is built first and then passed, with the same
 * reader, to the window and search calls. Tiny buffers, blocks, pieces and chunks push line ends
 * and matches across their boundaries, and random texts cover combinations the tables leave out.
 */
#include "line_tools/file_viewer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "line_tools/file_viewer_search.h"
#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/text_case.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

// With blocks of 1, 2 or 7 bytes nearly any line crosses a block boundary and a CR LF pair can be
// split between two blocks; the default size keeps these short texts in few blocks.
constexpr std::size_t kBlockSizes[] = {1, 2, 7, LineIndex::kDefaultBlockSize};

// The lines as the text reader gives them.
std::vector<std::string> ReferenceLines(const std::string& text) {
  // The small buffer also makes line ends fall across refills of the reader.
  auto reader = ReaderOver(text, 3);
  std::vector<std::string> lines;
  std::string line;
  while (reader->ReadLine(line)) lines.push_back(line);
  return lines;
}

// The search as the viewer describes it: line by line, position by position.
std::optional<SearchHit> ReferenceSearch(const std::string& text, const SearchRequest& request) {
  const std::vector<std::string> lines = ReferenceLines(text);
  const std::string wanted = ToUpper(request.text);
  const std::size_t m = wanted.size();
  const auto to = std::min<std::int64_t>(request.toLine, static_cast<std::int64_t>(lines.size()));
  for (std::int64_t n = std::max<std::int64_t>(request.fromLine, 1); n <= to; ++n) {
    std::string line = lines[n - 1];
    // The line is converted before the comparison, so the column, the matched text and the shown
    // line all refer to what is displayed, not to the bytes of the file.
    if (request.quickListing) PrepareViewLine(line);
    // The test i < size comes first for two reasons: it keeps the unsigned subtraction from
    // wrapping, and it stops an empty search text from matching an empty line.
    for (std::size_t i = 0; i < line.size() && line.size() - i >= m; ++i) {
      if (ToUpper(line.substr(i, m)) == wanted) {
        // Columns count from 1. The match keeps the spelling of the line, not that of the request,
        // and may lie beyond the part of the line that is returned for display.
        return SearchHit{n, i + 1, line.substr(0, kViewWidth), line.substr(i, m)};
      }
    }
  }
  return std::nullopt;
}

// Turns a hit into one string, such as "2:6 [ABC] find ABC here", so that one comparison covers
// its fields and the absence of a hit, and a failure prints both sides readably.
std::string Describe(const std::optional<SearchHit>& hit) {
  if (!hit) return "none";
  return std::to_string(hit->line) + ":" + std::to_string(hit->column) + " [" + hit->matched +
         "] " + hit->lineText;
}

std::optional<SearchHit> Search(const std::string& text, const SearchRequest& request,
                                std::size_t bufferSize, std::size_t blockSize) {
  auto reader = ReaderOver(text, bufferSize);
  // The index is built by reading through the same reader that the search then uses; nothing here
  // puts the reader back to the start in between.
  const LineIndex index = LineIndex::Build(*reader, blockSize);
  return SearchLines(*reader, index, request);
}

TEST(PrepareViewLine, MakesLinesDisplayable) {
  struct Case {
    std::string name;
    std::string line;
    std::string expected;
  };
  // TAB stops lie 8 columns apart: after "abc" the TAB gives 5 blanks and puts x in column 9,
  // after x it gives 7 and puts y in column 17. Eleven TABs would make 88 blanks, so the z behind
  // them is lost at 80. The control code string passes its length because it begins with a NUL,
  // and the form feed literal is split because "b" would otherwise count as a hex digit of the
  // escape.
  const std::vector<Case> cases = {
      {"TAB at column 1", "\tx", "        x"},
      {"TAB to the next stop", "abc\tx\ty", "abc     x       y"},
      {"form feed",
       "a\x0c"
       "b",
       Cp("a▄b")},
      {"control codes", std::string("\0\a\n\v\r\x1c\x1f", 7), Cp("∙∙∙∙∙∙∙")},
      {"other codes stay", "\x01\x1b\x7f", "\x01\x1b\x7f"},
      {"cut to 80 first", std::string(200, 'x'), std::string(80, 'x')},
      {"cut to 80 after TABs", "\t\t\t\t\t\t\t\t\t\t\tz", std::string(80, ' ')},
      {"the 81st character is never seen", std::string(80, 'a') + "\t", std::string(80, 'a')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string line = c.line;
    PrepareViewLine(line);
    EXPECT_EQ(line, c.expected);
  }
}

TEST(LineIndex, CountsLikeTheTextReader) {
  // No counts are written here. The texts cover empty input, missing last line ends, lone CR and
  // LF, and code 26 in front, inside and at the end; the reader decides what each one amounts to.
  const std::vector<std::string> texts = {
      "",
      "a",
      "a\r\n",
      "a\r\nb",
      "\x1a",
      "a\r\n\x1a",
      "a\x1a",
      "\r\n\r\n",
      "\n",
      "a\rb\n",
      "\r",
      "a\r\n\nb\r\n",
      "a\x1a\r\nb\r\n",
      "\r\n\x1a\r\n",
      std::string(300, 'x') + "\r\n" + std::string(5, 'y'),
  };
  for (const std::string& text : texts) {
    for (const std::size_t block : kBlockSizes) {
      for (const std::size_t buffer : kBufferSizes) {
        SCOPED_TRACE("text of " + std::to_string(text.size()) + " bytes, block " +
                     std::to_string(block) + ", buffer " + std::to_string(buffer));
        auto reader = ReaderOver(text, buffer);
        const LineIndex index = LineIndex::Build(*reader, block);
        EXPECT_EQ(index.LineCount(), static_cast<std::int64_t>(ReferenceLines(text).size()));
      }
    }
  }
}

// Random texts of CR, LF, NUL, code 26 and letters, with long runs that cross blocks and pieces:
// the index counted in pieces on threads must equal the one counted in one pass.
TEST(LineIndex, CountsInPiecesLikeInOnePass) {
  // The length is given because the NUL would otherwise end the string. CR and LF appear twice to
  // make line ends, and pairs of them, more frequent.
  const std::string alphabet = std::string("ab\r\r\n\n\0 ", 8);
  // The fixed seed starts the engine in the same state on each run, so a failing round can be
  // repeated.
  std::mt19937 random(2026);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string text;
    const std::size_t length = pick(round % 10 == 0 ? 3000 : 200);
    while (text.size() < length) {
      text.push_back(alphabet[pick(alphabet.size())]);
      // Runs of up to 299 equal characters span several blocks and even whole pieces. A run of CRs
      // leaves the start of a piece unable to tell from its first byte alone how the text before
      // it ended.
      if (pick(40) == 0) text += std::string(pick(300), pick(2) == 0 ? 'x' : '\r');
    }
    // Of the three outcomes, one puts code 26 anywhere in the text, one puts it at the very end,
    // and one adds none.
    const std::size_t eofAt = pick(3);
    if (eofAt == 0) text.insert(pick(text.size() + 1), "\x1a");
    if (eofAt == 1) text += "\x1a";
    // Picks only from the three small sizes, then adds 0 to 63 half of the time, so blocks are 1
    // to 70 bytes long and also take sizes that are not in the table.
    const std::size_t block = kBlockSizes[pick(3)] + pick(2) * pick(64);
    const unsigned threads = 2 + static_cast<unsigned>(pick(4));
    const std::size_t pieceBlocks = 1 + pick(5);
    SCOPED_TRACE("round " + std::to_string(round) + ", " + std::to_string(text.size()) +
                 " bytes, block " + std::to_string(block) + ", threads " + std::to_string(threads) +
                 ", piece blocks " + std::to_string(pieceBlocks));
    auto reader = ReaderOver(text, 1 + pick(9));
    // One thread gives the single-pass result that the pieces are measured against.
    const LineIndex plain = LineIndex::Build(*reader, block, 1);
    const LineIndex pieces = LineIndex::Build(*reader, block, threads, pieceBlocks);
    // The counts must agree before the loops below use line numbers and offsets of one index on
    // the other, so a mismatch ends the test here.
    ASSERT_EQ(pieces.LineCount(), static_cast<std::int64_t>(ReferenceLines(text).size()));
    ASSERT_EQ(pieces.LineCount(), plain.LineCount());
    ASSERT_EQ(pieces.TextEnd(), plain.TextEnd());
    for (std::int64_t n = 1; n <= plain.LineCount(); ++n) {
      ASSERT_EQ(pieces.LineStart(*reader, n), plain.LineStart(*reader, n)) << "line " << n;
    }
    // Offsets are sampled in steps of 1 to 20 and stay below TextEnd, so they fall on line starts,
    // inside lines and on line ends.
    for (std::uint64_t at = 0; at < plain.TextEnd(); at += 1 + pick(20)) {
      ASSERT_EQ(pieces.LineAt(*reader, at), plain.LineAt(*reader, at)) << "offset " << at;
    }
  }
}

// A source that reads at offsets and fails at the nth read there.
class FailingAtOffsets : public InputChannel {
 public:
  FailingAtOffsets(std::string data, int failAt) : data_(std::move(data)), failAt_(failAt) {}
  std::size_t Read(char* buffer, std::size_t n) override { return ReadAt(buffer, n, pos_); }
  std::uint64_t Length() const override { return data_.size(); }
  void Seek(std::uint64_t offset) override { pos_ = offset; }
  bool ReadsAtOffsets() const override { return true; }
  std::size_t ReadAt(char* buffer, std::size_t n, std::uint64_t offset) override {
    // Reads count from 1 and exactly one of them fails; later ones succeed again. Read comes
    // through here as well, so sequential reads are part of the count.
    if (reads_.fetch_add(1) + 1 == failAt_) RaiseError(kErrDeviceIo);
    // Reading at or past the end gives 0 bytes, and the early return keeps the subtraction below
    // from wrapping.
    if (offset >= data_.size()) return 0;
    const std::size_t take = std::min<std::size_t>(n, data_.size() - offset);
    std::memcpy(buffer, data_.data() + offset, take);
    return take;
  }

 private:
  std::string data_;
  int failAt_;
  std::uint64_t pos_ = 0;
  // Atomic because several threads may read at once: each read gets its own number, and two of
  // them can't both be the failing one.
  std::atomic<int> reads_{0};
};

TEST(LineIndex, AReadFailureInAPiecePassesOn) {
  for (const int failAt : {1, 3, 9}) {
    SCOPED_TRACE("read " + std::to_string(failAt));
    std::string text;
    for (int i = 0; i < 400; ++i) text += "line\r\n";
    ByteReader reader(std::make_unique<FailingAtOffsets>(text, failAt), 16);
    try {
      // Blocks of 7 bytes, 3 threads and 2 blocks per piece split the 2400 bytes into pieces of
      // 14, which leaves far more than 9 reads to do. The error has to be carried back to the
      // calling thread, since an exception that leaves a thread's own function ends the program.
      LineIndex::Build(reader, 7, 3, 2);
      ADD_FAILURE() << "no error";
    } catch (const RuntimeError& error) {
      EXPECT_EQ(error.code(), kErrDeviceIo);
    }
  }
}

std::string SampleText() {
  std::string text;
  for (int i = 1; i <= 40; ++i) {
    text += "line " + std::to_string(i);
    if (i % 7 == 0) text += std::string(150, 'w');
    if (i % 5 == 0) text += "\n";
    text += i % 3 == 0 ? "\r" : "\r\n";
    if (i % 11 == 0) text += "\r\n";
  }
  // The text behind code 26 would show up as extra lines if the index and the reader ended the
  // text at different places.
  return text + "tail" + "\x1a" + "after\r\n";
}

TEST(LineIndex, ReadsTheLinesOfAnyWindow) {
  const std::string text = SampleText();
  const std::vector<std::string> lines = ReferenceLines(text);
  const auto count = static_cast<std::int64_t>(lines.size());
  for (const std::size_t block : kBlockSizes) {
    auto reader = ReaderOver(text, 7);
    const LineIndex index = LineIndex::Build(*reader, block);
    for (std::int64_t first = -22; first <= count + 2; ++first) {
      SCOPED_TRACE("block " + std::to_string(block) + ", first " + std::to_string(first));
      std::vector<std::string> expected;
      for (std::int64_t n = first; n < first + kViewRows; ++n) {
        // Numbers outside the text add no entry, not even an empty one, so a window at either end
        // is shorter. The lines are cut to the view width but are otherwise raw, with TABs left as
        // they are.
        if (n >= 1 && n <= count) expected.push_back(lines[n - 1].substr(0, kViewWidth));
      }
      EXPECT_EQ(ReadLinePrefixes(*reader, index, first, kViewRows), expected);
    }
  }
}

TEST(SearchLines, ComparesWithoutCaseDistinction) {
  const std::string text = Cp("xx\r\nfind ABC here\r\naBc again, abc\r\nÄRGER\r\n");
  struct Case {
    std::string name;
    SearchRequest request;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"abc finds ABC", {"abc", 1, 99}, "2:6 [ABC] find ABC here"},
      {"search again finds a later line", {"abc", 3, 99}, "3:1 [aBc] aBc again, abc"},
      {"none after the last hit", {"abc", 4, 99}, "none"},
      {"accented letters", {Cp("är"), 1, 99}, "4:1 [" + Cp("ÄR") + "] " + Cp("ÄRGER")},
      {"the range ends the search", {"abc", 1, 1}, "none"},
      {"empty text: first non-empty line", {"", 1, 99}, "1:1 [] xx"},
      {"a CR is in no line", {"\r", 1, 99}, "none"},
      {"a text longer than every line", {std::string(20, 'x'), 1, 99}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Describe(Search(text, c.request, 7, 2)), c.expected);
    // Holds the reference search to the same literal results, because the random tests below trust
    // it as their only source of expected values.
    EXPECT_EQ(Describe(ReferenceSearch(text, c.request)), c.expected);
  }
}

TEST(SearchLines, SearchesTheQuickListingAsShown) {
  const std::string text = "\tab\r\n" + std::string(78, '.') + "abc\r\nx\x0cy\r\n";
  struct Case {
    std::string name;
    std::string text;
    std::string expected;
  };
  // The TAB fills columns 1 to 8, so two blanks and "ab" match from column 7. In the second line
  // "abc" starts in column 79 and its c would be in column 81, which is cut off, so there is no
  // hit.
  const std::vector<Case> cases = {
      {"blanks from a TAB", "  AB", "1:7 [  ab]         ab"},
      {"nothing beyond column 80", "abc", "none"},
      {"a form feed as shown", Cp("x▄"), "3:1 [" + Cp("x▄") + "] " + Cp("x▄y")},
      {"raw control codes are never shown", "x\x0c", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SearchRequest request{c.text, 1, 99, true};
    EXPECT_EQ(Describe(Search(text, request, 7, 2)), c.expected);
    EXPECT_EQ(Describe(ReferenceSearch(text, request)), c.expected);
  }
}

// Random texts of a small alphabet, searched with small buffers, blocks and chunks, must give
// what the line-by-line search gives.
TEST(SearchLines, AgreesWithTheLineByLineSearch) {
  const std::string alphabet = std::string("aAbB \t\r\r\n\n\x0c\x07") + Cp("äÄ∙▄");
  std::mt19937 random(12345);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::Rounds(400); ++round) {
    std::string text;
    const std::size_t length = pick(round % 10 == 0 ? 400 : 60);
    for (std::size_t i = 0; i < length; ++i) {
      text.push_back(alphabet[pick(alphabet.size())]);
      // Runs of 85 push text past column 80, where a quick listing search must no longer find it.
      if (pick(50) == 0) text += std::string(85, 'a');
    }
    if (pick(8) == 0) text.insert(pick(text.size() + 1), "\x1a");
    std::string pattern;
    const std::size_t m = pick(4);
    // Only the first six characters of the alphabet are used, letters in both cases, blank and
    // TAB, so a pattern never holds a line end. With a length of 0 to 3, the empty pattern is
    // included.
    for (std::size_t i = 0; i < m; ++i) pattern.push_back(alphabet[pick(6)]);
    SearchRequest request{pattern, static_cast<std::int64_t>(pick(4)),
                          static_cast<std::int64_t>(pick(30)), pick(2) == 0,
                          pick(2) == 0 ? 1 + pick(9) : 40 + pick(4000)};
    const std::size_t block = kBlockSizes[pick(4)];
    SCOPED_TRACE("round " + std::to_string(round) + " pattern [" + pattern + "] quick " +
                 std::to_string(request.quickListing));
    EXPECT_EQ(Describe(Search(text, request, 1 + pick(8), block)),
              Describe(ReferenceSearch(text, request)));
  }
}

// The same with the possible starts found on threads first, in pieces of a few bytes up to more
// than the text: matches across piece and block boundaries, at the very end, in texts smaller
// than a piece, folded, in the quick listing with TABs.
TEST(SearchLines, OnThreadsAgreesWithTheLineByLineSearch) {
  const std::string alphabet = std::string("aAbB \t\r\r\n\n\x0c\x07\0", 13) + Cp("äÄ∙▄");
  std::mt19937 random(777);
  auto pick = [&](std::size_t n) { return static_cast<std::size_t>(random() % n); };
  for (int round = 0; round < testing::Rounds(600); ++round) {
    std::string pattern;
    // At least one character here, unlike in the test above.
    const std::size_t m = 1 + pick(4);
    for (std::size_t i = 0; i < m; ++i) pattern.push_back(alphabet[pick(6)]);
    std::string text;
    const std::size_t length = pick(round % 10 == 0 ? 3000 : 300);
    while (text.size() < length) {
      text.push_back(alphabet[pick(alphabet.size())]);
      if (pick(50) == 0) text += std::string(85, 'a');
      if (pick(30) == 0) text += std::string(pick(200), 'x');
    }
    // Puts a possible match at the very last bytes, where a piece that stops too early would miss
    // it.
    if (pick(4) == 0) text += pattern;
    if (pick(8) == 0) text.insert(pick(text.size() + 1), "\x1a");
    SearchRequest request{pattern, static_cast<std::int64_t>(pick(4)),
                          static_cast<std::int64_t>(pick(2) == 0 ? 1000 : pick(60)), pick(2) == 0,
                          pick(2) == 0 ? 1 + pick(9) : 40 + pick(4000)};
    request.threads = 2 + static_cast<unsigned>(pick(3));
    // A third of the rounds use pieces of 1 to 8 bytes, so a match of up to 4 can cross several of
    // them; the rest go up to 4000, often more than the whole text.
    request.pieceSize = pick(3) == 0 ? 1 + pick(8) : 1 + pick(4000);
    const std::size_t block = kBlockSizes[pick(4)];
    SCOPED_TRACE("round " + std::to_string(round) + " pattern [" + pattern + "] quick " +
                 std::to_string(request.quickListing) + " piece " +
                 std::to_string(request.pieceSize) + " chunk " + std::to_string(request.chunkSize));
    EXPECT_EQ(Describe(Search(text, request, 1 + pick(8), block)),
              Describe(ReferenceSearch(text, request)));
  }
}

}  // namespace
}  // namespace qv
