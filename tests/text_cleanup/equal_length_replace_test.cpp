/*
 * Tests the engine that shows runs of text in a byte stream to a presenter and writes the answers
 * into a copy of the same length. ScriptedPresenter stands in for the user: it hands out prepared
 * answers and keeps what it was shown. Patch runs a case at every buffer size and compares the
 * copies, while the last test compares stopping with keeping at one buffer size per round.
 */
#include "text_cleanup/equal_length_replace.h"

#include <gtest/gtest.h>

#include <deque>
#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

// Answers from a list (keep once it is used up) and records what it was shown.
class ScriptedPresenter : public PatchPresenter {
 public:
  explicit ScriptedPresenter(std::deque<PatchAnswer> answers) : answers_(std::move(answers)) {}
  void StartRun() override { ++runs; }
  PatchAnswer Ask(std::string_view piece) override {
    asked.emplace_back(piece);
    // A default PatchAnswer means keep, so a script has to list answers only up to the last one
    // that matters.
    if (answers_.empty()) return {};
    PatchAnswer answer = answers_.front();
    answers_.pop_front();
    return answer;
  }
  void Written(std::string_view piece, bool stopped) override {
    written.emplace_back(piece);
    stoppedShown = stoppedShown || stopped;
  }

  int runs = 0;
  std::vector<std::string> asked;
  std::vector<std::string> written;
  bool stoppedShown = false;

 private:
  std::deque<PatchAnswer> answers_;
};

PatchAnswer Replace(std::string text) { return {PatchAnswer::kReplace, std::move(text)}; }
PatchAnswer Stop() { return {PatchAnswer::kStop, ""}; }

// The copy, the same for every buffer size, with the presenter of the last size.
std::string Patch(const std::string& input, const std::deque<PatchAnswer>& answers,
                  ScriptedPresenter* last = nullptr) {
  std::string first;
  for (const std::size_t size : testing::kBufferSizes) {
    ScriptedPresenter presenter(answers);
    std::string out;
    auto source = ReaderOver(input, size);
    auto sink = WriterInto(&out, size);
    RunEqualLengthReplace(*source, *sink, presenter, nullptr);
    sink->Close();
    if (size == testing::kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "buffer size " << size;
    EXPECT_EQ(out.size(), input.size());
    // Each size has its own presenter, and the last one replaces the caller's whole object. Counts
    // such as runs and asked are therefore those of one run, not the sum of four.
    if (last != nullptr) *last = presenter;
  }
  return first;
}

TEST(EqualLengthReplace, ReplacementsAreCutOrPadded) {
  struct Case {
    const char* name;
    std::string input;
    std::deque<PatchAnswer> answers;
    std::string expected;
  };
  // A run is replaced only if it has at least three characters and a byte that is no text follows
  // it. So "ab" and "c" stay as they are, and xyz at the very end stays although a second answer
  // is waiting.
  const std::vector<Case> cases = {
      {"longer replacement cut",
       std::string("\0Hello\0", 7),
       {Replace("Goodbye")},
       std::string("\0Goodb\0", 7)},
      {"shorter replacement padded", "abcdef\r\n", {Replace("xy")}, "xy    \r\n"},
      {"empty entry gives blanks", "abc\n", {Replace("")}, "   \n"},
      {"kept", "abc\r", {}, "abc\r"},
      {"runs of 1 or 2 are not presented",
       std::string("ab\0c\0", 5),
       {Replace("zzz")},
       std::string("ab\0c\0", 5)},
      {"CR, LF and TAB separate runs",
       "abc\tdef\r\nghi\r\n",
       {Replace("1"), Replace("2"), Replace("3")},
       "1  \t2  \r\n3  \r\n"},
      {"a run at the very end is copied as it is",
       std::string("abc\0xyz", 7),
       {Replace("1"), Replace("2")},
       std::string("1  \0xyz", 7)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Patch(c.input, c.answers), c.expected);
  }
}

TEST(EqualLengthReplace, LongRunsComeInPiecesOf80) {
  const std::string run(200, 'x');
  ScriptedPresenter presenter({});
  // The 200 characters come as 80, 80 and 40. The first answer is padded with 79 blanks, the
  // second keeps its piece and the third is padded with 39.
  EXPECT_EQ(Patch(run + "\r", {Replace("a"), {}, Replace("b")}, &presenter),
            "a" + std::string(79, ' ') + std::string(80, 'x') + "b" + std::string(39, ' ') + "\r");
  EXPECT_EQ(presenter.runs, 1);
  ASSERT_EQ(presenter.asked.size(), 3u);
  EXPECT_EQ(presenter.asked[2].size(), 40u);
}

TEST(EqualLengthReplace, AfterQuitTheRestIsCopied) {
  ScriptedPresenter presenter({});
  const std::string input = std::string(100, 'y') + "\rabc\rdef\r";
  // The 100 y would make pieces of 80 and 20. Stop leaves the first as it is, and neither the
  // other 20 nor abc and def are asked about, so the answer zzz is never used.
  EXPECT_EQ(Patch(input, {Stop(), Replace("zzz")}, &presenter), input);
  EXPECT_EQ(presenter.asked.size(), 1u);
  EXPECT_TRUE(presenter.stoppedShown);
}

TEST(EqualLengthReplace, TextCharacters) {
  for (int b = 0; b < 256; ++b) {
    // Codes 32 to 122 run from the blank to z. The seven single codes are ü, ä, Ä, ö, Ö, Ü and ß
    // in code page 437.
    const bool text = (b >= 32 && b <= 122) || b == 129 || b == 132 || b == 142 || b == 148 ||
                      b == 153 || b == 154 || b == 225;
    EXPECT_EQ(IsPatchText(static_cast<std::uint8_t>(b)), text) << b;
  }
  ScriptedPresenter presenter({});
  // The signs {, | and } lie just above z and are no text, so only the seven letters before them
  // are asked about, as one piece.
  Patch(Cp("ÄÖÜäöüß{|}"), {}, &presenter);
  EXPECT_EQ(presenter.asked, std::vector<std::string>{Cp("ÄÖÜäöüß")});
}

TEST(EqualLengthReplace, CountsLinesAndLetsTheEscTrapThrough) {
  ScriptedPresenter presenter({});
  std::string out;
  auto source = ReaderOver("a\rb\r\nc");
  auto sink = WriterInto(&out);
  std::vector<std::int64_t> lines;
  EXPECT_EQ(RunEqualLengthReplace(*source, *sink, presenter,
                                  [&](std::int64_t line) { lines.push_back(line); }),
            3);
  EXPECT_EQ(lines, (std::vector<std::int64_t>{2, 3}));
  auto again = ReaderOver("a\rb\r");
  EXPECT_THROW(RunEqualLengthReplace(*again, *sink, presenter,
                                     [](std::int64_t line) {
                                       if (line == 3) throw EscTrap{};
                                     }),
               EscTrap);
}

// After a stop the rest is copied in blocks; answering keep from there on goes through the
// byte-wise copy instead: the same copy, line count and last line reported, for random inputs
// (long runs, CR LF, code 26, NUL, no line end at the end) and stops at random pieces.
TEST(EqualLengthReplace, BlockCopyAfterStopAgreesWithKeepingEveryPiece) {
  std::mt19937 random(4711);
  const std::string pieces[] = {
      "abc",      "word ",   "\r\n", "\r", "x", "\x1a", std::string(1, '\0'), std::string(170, 'q'),
      "\x81\xe1", "\xff\x7b"};
  struct Run {
    std::string out;
    std::int64_t lines = 0;
    std::int64_t lastShown = 0;
  };
  const auto run = [](const std::string& input, const std::deque<PatchAnswer>& answers,
                      std::size_t size) {
    ScriptedPresenter presenter(answers);
    Run result;
    auto source = ReaderOver(input, size);
    auto sink = WriterInto(&result.out, size);
    result.lines = RunEqualLengthReplace(*source, *sink, presenter,
                                         [&](std::int64_t line) { result.lastShown = line; });
    sink->Close();
    return result;
  };
  for (int round = 0; round < testing::Rounds(400); ++round) {
    std::string input;
    // Every fortieth round joins 3000 pieces, about 56,000 bytes on average, which leaves a long
    // rest to copy after the stop. The other rounds have at most 39 pieces.
    const std::size_t count = round % 40 == 0 ? 3000 : random() % 40;
    for (std::size_t i = 0; i < count; ++i) input += pieces[random() % std::size(pieces)];
    std::deque<PatchAnswer> stopping;
    // With 0 the stop comes at the first piece asked about. If the engine asks about no more than
    // stopAt pieces, Stop is never reached and both runs go the same way.
    const std::size_t stopAt = random() % 6;
    for (std::size_t i = 0; i < stopAt; ++i) {
      stopping.push_back(random() % 2 == 0 ? Replace("zz") : PatchAnswer{});
    }
    // Copied before Stop is added: this list simply runs out, and the presenter then answers keep.
    std::deque<PatchAnswer> keeping = stopping;
    stopping.push_back(Stop());
    const std::size_t size = testing::kBufferSizes[round % testing::kBufferSizes.size()];
    SCOPED_TRACE("round " + std::to_string(round) + ", buffer " + std::to_string(size));
    const Run stopped = run(input, stopping, size);
    const Run kept = run(input, keeping, size);
    EXPECT_EQ(stopped.out, kept.out);
    EXPECT_EQ(stopped.lines, kept.lines);
    EXPECT_EQ(stopped.lastShown, kept.lastShown);
  }
}

}  // namespace
}  // namespace qv
