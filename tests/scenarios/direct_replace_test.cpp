/*
 * Plays complete search and replace sessions with scripted keys and compares the copy OUT.ASC and
 * the screens with what is expected. A session answers in a fixed order: flow text or not, the
 * file dialogs, pairs of search and replacement text ended by an empty search text, then the
 * options. The shared key strings hold the common answers, so each test spells out only its pairs
 * and the options that matter to it. Several tests stop early on purpose to look at one question.
 */
#include "search_replace/direct_replace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using DirectReplaceRun = Scenario;

// No flow text, the source, the key after "ENTER now the FILE NAME", the copy and its yes.
constexpr const char* kWithoutFlowText = "nkIN.TXT<CR>kOUT<CR><CR>y";
// Everywhere, not only the first hit, no case distinction, no verification, proceed.
constexpr const char* kPlainOptions = "ynnny";

// At each position the pairs are tried in the order of entry, and the first that fits is used.
// "ABAB" becomes "xx" because AB was entered before A; the other way round, A would take the hit
// and leave the B. In "AAA" AB doesn't fit, so A is replaced three times. "ab" becomes "x" because
// case is ignored.
TEST_F(DirectReplaceRun, FirstMatchingTextInEntryOrderWins) {
  Given("IN.TXT", "ABAB\r\nAAA\r\nab\r\n");
  Keys(std::string(kWithoutFlowText) + "AB<CR>x<CR>A<CR>y<CR><CR>" + kPlainOptions);
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(File("OUT.ASC"), "xx\r\nyyy\r\nx\r\n");
  EXPECT_EQ(Text(19, 9, 23), "COPY <OUT.ASC> CREATED!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

// A source of several megabytes is worked on in blocks by worker threads: the same copy, and
// the result as after a short one.
TEST_F(DirectReplaceRun, ALargeSourceGivesTheCopyOfEveryLine) {
  // The expected copy is built line by line beside the source, so the check needs no second
  // implementation of the replacing.
  std::string input;
  std::string expected;
  for (int i = 0; i < 100000; ++i) {
    // The running number makes every line unique, so blocks joined in the wrong order, lost or
    // doubled show up in the comparison. With 20 or 27 bytes in most lines the source reaches
    // about 2 MB.
    const std::string number = std::to_string(i);
    input += "line " + number + (i % 7 == 0 ? " with Ab and ab\r\n" : " without\r\n");
    expected += "LINE " + number + (i % 7 == 0 ? " WITH x AND x\r\n" : " WITHOUT\r\n");
  }
  Given("IN.TXT", input);
  // "without" is matched by two pairs in a row, "with" and then "out", and becomes "WITHOUT". Both
  // "Ab" and "ab" become "x".
  Keys(std::string(kWithoutFlowText) +
       "AB<CR>x<CR>line<CR>LINE<CR>with<CR>WITH<CR>"
       "and<CR>AND<CR>out<CR>OUT<CR><CR>" +
       kPlainOptions);
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(File("OUT.ASC"), expected);
  EXPECT_EQ(Text(19, 9, 23), "COPY <OUT.ASC> CREATED!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(DirectReplaceRun, EntryScreenShowsTheFilesAndThePairs) {
  Given("IN.TXT", "x\r\n");
  // The keys end after the first pair, so the screen shows it complete and already asks for the
  // second search text. The typed name OUT appears with the extension ASC added.
  Keys(std::string(kWithoutFlowText) + "aa<CR>B<CR>");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(Text(2, 32, 18), "SEARCH and REPLACE");
  EXPECT_EQ(Text(5, 12, 53), "SEARCH for up to 12 DIFFERENT STRINGS simultaneously.");
  EXPECT_EQ(Text(8, 10, 32), "FILE for PROCESSING     >IN.TXT<");
  EXPECT_EQ(Text(9, 10, 33), "RESULT will be in COPY  >OUT.ASC<");
  EXPECT_EQ(Text(10, 19, 41), " <ENTER> WITHOUT TEXT will CANCEL INPUT! ");
  EXPECT_EQ(Text(12, 4, 26), " 1.    SEARCH for    :  aa");
  EXPECT_EQ(Text(13, 10, 19), " REPLACE with  :  B");
  EXPECT_EQ(Text(14, 4, 23), " 2.    SEARCH for    : ");
}

TEST_F(DirectReplaceRun, VerificationAsksForEveryHitUntilQuit) {
  Given("IN.TXT", "A A A\r\nA\r\n");
  // The fourth option is now y, which turns verification on. The y queued next accepts the first
  // hit, and the run stops at the question for the second one, in position 3.
  Keys(std::string(kWithoutFlowText) + "A<CR>b<CR><CR>" + "ynnyy");
  Keys("y");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(Text(19, 2, 40), "FILE <IN.TXT> : LINE # 1  ;  Position 3 ");
  EXPECT_EQ(Text(20, 2, 25), "SEARCH TEXT >A< FOUND in:");
  // The line is shown as it stands in the source, although the hit in position 1 has already been
  // accepted.
  EXPECT_EQ(Text(22, 1, 5), "A A A");
  EXPECT_EQ(Text(23, 2, 15), "REPLACE with : ");
  EXPECT_EQ(Text(23, 65, 13), "(Yes/No/Q) ? ");
  // Yes replaces the first A, no keeps the second, and Q keeps everything after it. The next line
  // is still copied, so quitting loses no text.
  Keys(std::string(kWithoutFlowText) + "A<CR>b<CR><CR>" + "ynnyy" + "ynq");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(File("OUT.ASC"), "b A A\r\nA\r\n");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(DirectReplaceRun, RangeAndFirstHitOnly) {
  Given("IN.TXT", "xxxxxxxxxABxAB\r\nABAB\r\n");
  // The n refuses the whole line and asks for a range, here 5 to 10. The other options follow,
  // with n for the first hit only.
  Keys(std::string(kWithoutFlowText) + "AB<CR>-<CR><CR>" + "n5<CR>10<CR>" + "nnny");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  // Only the first sign of a hit must lie in the range: the AB in positions 10 and 11 is replaced.
  // The one in position 13 and both in the second line start outside.
  EXPECT_EQ(File("OUT.ASC"), "xxxxxxxxx-xAB\r\nABAB\r\n");
  Keys(std::string(kWithoutFlowText) + "AB<CR>-<CR><CR>" + "yynny");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  // First hit only counts for each line anew, so both lines lose one AB.
  EXPECT_EQ(File("OUT.ASC"), "xxxxxxxxx-xAB\r\n-AB\r\n");
}

TEST_F(DirectReplaceRun, RangeQuestionsShowTheLimits) {
  Given("IN.TXT", "x\r\n");
  // The limits are entered as 20 and then 7, and the screen names the smaller one first.
  Keys(std::string(kWithoutFlowText) + "AB<CR>-<CR><CR>" + "n20<CR>7<CR>");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  // Five rows are joined so that the test doesn't depend on the exact row of the message; on
  // failure they are printed.
  const std::string shown = Row(16) + Row(17) + Row(18) + Row(19) + Row(20);
  EXPECT_NE(shown.find("1. SIGN will be searched between LINE POSITION 7 + 20"), std::string::npos)
      << shown;
}

TEST_F(DirectReplaceRun, FlowTextFirstSearchesTheFlowTextCopy) {
  Given("IN.TXT", "East-\r\nWest and Nord-\r\nsued\r\n");
  // Flow text yes, its file dialogs and result key, then the key at "PUSH any KEY".
  Keys(
      "y"
      "k"
      "kIN.TXT<CR>FLOW<CR><CR>y"
      "k"
      "k");
  // Keys adds to those already queued, so this continues the same session with the copy, the pair
  // and the options.
  Keys(
      "OUT<CR><CR>y"
      "Nordsued<CR>Suedwest<CR><CR>" +
      std::string(kPlainOptions));
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  // Joining the lines keeps the hyphen before the capital in "East-West" but drops it in
  // "Nordsued". The search text exists only after this joining, so a hit proves that the flow text
  // copy was searched.
  EXPECT_EQ(File("FLOW.ASC"), "East-West and Nordsued \r\n\x1a");
  EXPECT_EQ(File("OUT.ASC"), "East-West and Suedwest \r\n");
  // The flow text copy has taken the place of the source, and the original name has moved to the
  // last source.
  EXPECT_EQ(Shell().lastSourceName, "IN.TXT");
  EXPECT_EQ(Shell().sourceName, "FLOW.ASC");
}

TEST_F(DirectReplaceRun, NoSearchTextCancelsWithTwoWaits) {
  Given("IN.TXT", "x\r\n");
  // An empty first search text leaves nothing to search for. The run stops at the cancel message,
  // and with one more key at the usual closing wait.
  Keys(std::string(kWithoutFlowText) + "<CR>");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  Keys(std::string(kWithoutFlowText) + "<CR>k");
  EXPECT_EQ(RunProcedure(DirectReplace), "end of keys");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(DirectReplaceRun, MenuTakesDOrLAndRefusesOtherKeys) {
  Given("IN.TXT", "x\r\n");
  // A key outside the menu sounds the falling tone and the menu goes on waiting, while Q leaves
  // it.
  Keys("z");
  EXPECT_EQ(RunProcedure(SearchReplaceMenu), "end of keys");
  EXPECT_EQ(Text(4, 28, 26), "    SEARCH and REPLACE    ");
  EXPECT_EQ(Text(10, 6, 44), "D -  Direct Input of up to 12 SEARCH STRINGS");
  EXPECT_EQ(Tones(), std::vector<std::string>{"falling"});
  Keys("q");
  EXPECT_EQ(RunProcedure(SearchReplaceMenu), "return");
  Keys("L");
  EXPECT_EQ(RunProcedure(SearchReplaceMenu), "end of keys");
  EXPECT_EQ(Text(3, 27, 28), " SEARCH + REPLACE with LIST ");
}

}  // namespace
}  // namespace qv::testing
