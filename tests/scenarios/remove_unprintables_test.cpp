/*
 * Feeds key scripts to the procedure that writes a filtered copy of a file, then compares the
 * prompts, the tones and the copy. A script that stops early ends the run at the next key wait, so
 * the prompt shown there can be read; a longer script then repeats the path from the start and
 * goes further. The listing test passes the names through the shared shell state instead of keys.
 */
#include "line_tools/remove_unprintables.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using RemoveUnprintablesRun = Scenario;

TEST_F(RemoveUnprintablesRun, WordModeWithTheDefaults) {
  Given("IN.TXT", "the cat sat on a mat\r\n");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "end of keys");
  EXPECT_EQ(Text(10, 4, 75),
            "*** PROCEDURE to REMOVE all UNPRINTABLE CHARACTERS in ANY (binary) FILE ***");
  EXPECT_EQ(Text(11, 7, 44), "DEFAULT: A-Z, a-z, 0-9, \"-\" <SPACE> and \"()\"");
  EXPECT_EQ(Text(13, 16, 14), "ACCEPT DEFAULT");
  Keys("ykIN.TXT<CR>OUT<CR><CR>y");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "end of keys");
  EXPECT_EQ(Text(22, 5, 36), "CLOSE FILE COPY with <EOF> [CODE 26]");
  Keys("ykIN.TXT<CR>OUT<CR><CR>yn");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "end of keys");
  // With the defaults "on" and "a" fall below three characters and are dropped, every kept word
  // gets one blank before it, and the final n leaves out the closing code 26.
  EXPECT_EQ(File("OUT.ASC"), " the cat sat mat");
  EXPECT_EQ(Text(12, 9, 23), "COPY <OUT.ASC> created!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_EQ(Tones(), (std::vector<std::string>{"rising", "rising"}));
}

TEST_F(RemoveUnprintablesRun, WordModeWithOwnOptionsAndTheClosingEof) {
  // The literal is split after \x1a because the letters c and d would otherwise be read as more
  // hex digits.
  Given("IN.TXT",
        "ab!  x\x1a"
        "cd\r\n");
  // Special no, signs yes, length 1, one space no, CR LF no, EOF kept, not to CR LF, WordStar no.
  Keys("nny1nnnnnkIN.TXT<CR>OUT<CR><CR>yyk");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "return");
  EXPECT_EQ(File("OUT.ASC"),
            " ab!  x\x1a"
            "cd\x1a");
}

TEST_F(RemoveUnprintablesRun, TheMinimalLengthKey) {
  Given("IN.TXT", "x\r\n");
  struct Case {
    std::string key;
    std::string shown;
  };
  // A blank or 0 falls back to 3, a letter gives 9.
  for (const Case& c : std::vector<Case>{{"<Space>", "3"}, {"0", "3"}, {"7", "7"}, {"x", "9"}}) {
    SCOPED_TRACE(c.key);
    Keys("nnn" + c.key);
    EXPECT_EQ(RunProcedure(RemoveUnprintables), "end of keys");
    EXPECT_EQ(Text(17, 43, 1), c.shown);
  }
}

TEST_F(RemoveUnprintablesRun, ConfirmationQuitsOrCancels) {
  Given("IN.TXT", "abc\r\n");
  Keys("ykIN.TXT<CR>OUT<CR><CR>q");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "return");
  EXPECT_EQ(Tones().back(), "falling");
  Keys("ykIN.TXT<CR>OUT<CR><CR>n");
  EXPECT_EQ(RunProcedure(RemoveUnprintables), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(RemoveUnprintablesRun, ListingModeNeedsBothNames) {
  // The explicit length 7 keeps the zero bytes, which would end a plain literal.
  Given("IN.TXT", std::string("A\0\0\0\0\0B", 7));
  CallMode answer = CallMode::kIdle;
  const auto forListing = [&answer] {
    answer = RemoveUnprintablesFor(CallMode::kUnprintablesListing);
  };
  Shell().sourceName = "IN.TXT";
  // No keys are scripted, so "return" also shows that listing mode waited for none. With the copy
  // name still unset, the mode comes back unchanged.
  EXPECT_EQ(RunProcedure(forListing), "return");
  EXPECT_EQ(answer, CallMode::kUnprintablesListing);
  Shell().copyName = "OUT.TXT";
  EXPECT_EQ(RunProcedure(forListing), "return");
  EXPECT_EQ(answer, CallMode::kUnprintablesListed);
  EXPECT_EQ(File("OUT.TXT"), "A _ B\r\n");
  EXPECT_EQ(RunProcedure([] { RemoveUnprintablesFor(CallMode::kQuickListing); }), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
}

}  // namespace
}  // namespace qv::testing
