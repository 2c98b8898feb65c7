/*
 * Sends scripted keys to ViewFile and compares the screen, its colours and the tones afterwards.
 * Text fills rows 2 to 22 below the title, row 23 carries a rule or a message about the position,
 * and rows 24 and 25 hold the prompts. Each call of View starts the viewer afresh, so a case that
 * begins further down repeats the keys that lead there. The decoration passed along decides how
 * line numbers, braces and control signs of the same file are shown.
 */
#include "line_tools/file_viewer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

using ToneList = std::vector<std::string>;

std::string Rule() {
  std::string rule;
  for (int i = 0; i < 80; ++i) rule += "═";
  return rule;
}

std::string NumberedLines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    const std::string n = std::to_string(i);
    text += "Line " + std::string(3 - n.size(), '0') + n + "\r\n";
  }
  return text;
}

// View fills the source slot as well as passing the name, since the title is taken from the slot.
// With the default range, first 1 and last 0, the file is listed to its end.
class FileViewer : public Scenario {
 protected:
  // Views name (shown under the title of the source slot) with the keys; returns the ending.
  std::string View(const std::string& name, const std::string& keys,
                   CallMode decoration = CallMode::kIdle, std::int64_t first = 1,
                   std::int64_t last = 0) {
    Shell().sourceName = name;
    Keys(keys);
    return RunProcedure(
        [&] { ViewFile(name, {.firstLine = first, .lastLine = last, .decoration = decoration}); });
  }
};

// One key script and the screen it must leave: the text in the top and bottom rows of the window,
// the message in row 23 and the complete list of tones in order.
struct WindowCase {
  std::string name;
  std::string keys;
  std::string row2;
  std::string row22;
  int messageColumn;  // 0: row 23 is the plain rule
  std::string message;
  ToneList tones;
};

TEST_F(FileViewer, MovesTheWindowOverAFiveLineFile) {
  Given("FIVE.TXT", "one\r\ntwo\r\nthree\r\nfour\r\nfive\r\n");
  // Five lines fit into the window, so no key moves the text and the cases differ only in message
  // and tones. Similar messages are told apart by column and wording: Down writes its END of FILE
  // in column 33, PgDn in column 34. Up at the top gives the same message as Home, but without a
  // tone.
  const std::vector<WindowCase> cases = {
      {"start", "", "one", "", 0, "", {}},
      {"End", "<End>", "one", "", 35, " FILE END ", {"rising"}},
      {"End, then PgUp", "<End><PageUp>", "one", "", 33, " TOP of FILE ", {"rising", "rising"}},
      {"Down on the last window", "<End><Down>", "one", "", 33, " END of FILE ", {"rising"}},
      {"PgDn", "<PageDown>", "one", "", 34, " END of FILE ", {"rising"}},
      {"Home", "<Home>", "one", "", 33, " Top of File ", {"rising"}},
      {"Up at the top", "<Up>", "one", "", 33, " Top of File ", {}},
      {"other keys only redraw", "x<F10>", "one", "", 0, "", {}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View("FIVE.TXT", c.keys), "end of keys");
    // The expected text is filled with blanks to five columns, so remains of a longer line would
    // be noticed.
    EXPECT_EQ(Text(2, 1, 5), c.row2 + std::string(5 - c.row2.size(), ' '));
    EXPECT_EQ(Text(6, 1, 4), "five");
    EXPECT_EQ(Text(7, 1, 4), "    ");
    if (c.messageColumn == 0) {
      EXPECT_EQ(Row(23), Rule());
    } else {
      EXPECT_EQ(Text(23, c.messageColumn, static_cast<int>(c.message.size())), c.message);
    }
    EXPECT_EQ(Tones(), c.tones);
  }
  EXPECT_EQ(Text(1, 32, 17), " FILE <FIVE.TXT> ");
  EXPECT_EQ(Row(25),
            " PGUP │ PGDOWN │ HOME │  END  │ UP/DOWN ║ <F1> QUIT ║ <F3> SEARCH ║ <F5> RULER ║");
  EXPECT_EQ(Fore(2, 1), 0);
  EXPECT_EQ(Back(2, 1), 7);
  EXPECT_EQ(Fore(1, 1), 14);
  EXPECT_EQ(Back(1, 1), 4);
}

TEST_F(FileViewer, PagesThroughAHundredLines) {
  Given("HUNDRED.TXT", NumberedLines(100));
  const std::vector<WindowCase> cases = {
      {"start", "", "Line 001", "Line 021", 0, "", {}},
      {"PgDn", "<PageDown>", "Line 021", "Line 041", 0, "", {}},
      {"PgDn to the end",
       "<PageDown><PageDown><PageDown><PageDown>",
       "Line 080",
       "Line 100",
       34,
       " END of FILE ",
       {"rising"}},
      {"End", "<End>", "Line 080", "Line 100", 35, " FILE END ", {"rising"}},
      {"Down at the end", "<End><Down>", "Line 080", "Line 100", 33, " END of FILE ", {"rising"}},
      {"Up from the end", "<End><Up>", "Line 079", "Line 099", 0, "", {"rising"}},
      {"Down", "<Down>", "Line 002", "Line 022", 0, "", {}},
      {"PgDn, PgUp", "<PageDown><PageUp>", "Line 001", "Line 021", 33, " TOP of FILE ", {"rising"}},
      {"PgDn twice, PgUp", "<PageDown><PageDown><PageUp>", "Line 021", "Line 041", 0, "", {}},
      {"Home", "<End><Home>", "Line 001", "Line 021", 33, " Top of File ", {"rising", "rising"}},
  };
  for (const WindowCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View("HUNDRED.TXT", c.keys), "end of keys");
    EXPECT_EQ(Text(2, 1, 8), c.row2);
    EXPECT_EQ(Text(22, 1, 8), c.row22);
    if (c.messageColumn == 0) {
      EXPECT_EQ(Row(23), Rule());
    } else {
      EXPECT_EQ(Text(23, c.messageColumn, static_cast<int>(c.message.size())), c.message);
    }
    EXPECT_EQ(Tones(), c.tones);
  }
}

TEST_F(FileViewer, EndsWithItsMessage) {
  Given("FIVE.TXT", "one\r\n");
  for (const std::string keys : {"<F1>", "q", "Q"}) {
    SCOPED_TRACE(keys);
    EXPECT_EQ(View("FIVE.TXT", keys), "end of keys");
    EXPECT_EQ(Text(24, 30, 21), " LISTING CANCELLED ! ");
    EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
    EXPECT_EQ(Tones(), ToneList{"falling"});
    // One more key answers the message and lets the viewer return.
    EXPECT_EQ(View("FIVE.TXT", keys + "k"), "return");
  }
}

TEST_F(FileViewer, SearchesWithoutCaseDistinction) {
  // The 30 lines at the end make the file longer than the window, 35 lines in all, so that a line
  // with a hit can move up to row 2.
  Given("S.TXT", "alpha\r\nthe ABC line\r\nno\r\naBc again abc\r\nend\r\n" + NumberedLines(30));
  struct Case {
    std::string name;
    std::string keys;
    int row;
    std::string text;
    std::string row2;
    ToneList tones;
  };
  const std::vector<Case> cases = {
      {"a hit", "<F3>abc<CR>", 24, "FOUND :   >ABC<", "the ABC line", {"falling"}},
      {"search again: a later line",
       "<F3>abc<CR><F3>",
       24,
       "FOUND :   >aBc<",
       "aBc again abc",
       {"falling"}},
      {"after the last hit",
       "<F3>abc<CR><F3><F3>",
       24,
       ">aBc< NOT FOUND ........",
       "aBc again abc",
       {"falling"}},
      {"then a new text is asked",
       "<F3>abc<CR><F3><F3>k<F3>",
       24,
       "SEARCH STRING (max. 12 Signs): ",
       "aBc again abc",
       {"falling", "falling"}},
      {"F4 cancels",
       "<F3>abc<CR><F4>",
       24,
       "                              SEARCH CANCELLED !",
       "the ABC line",
       {"falling", "rising"}},
      {"an entry is cut to 12",
       "<F3>abcdefghijklmnopqrst<CR>",
       24,
       ">abcdefghijkl< NOT FOUND ........",
       "alpha",
       {"falling"}},
      {"an empty entry: the first line", "<F3><CR>", 24, "FOUND :   ><", "alpha", {"falling"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(View("S.TXT", c.keys), "end of keys");
    EXPECT_EQ(Text(c.row, 1, static_cast<int>(Bytes(c.text).size())), c.text);
    EXPECT_EQ(Text(2, 1, static_cast<int>(c.row2.size())), c.row2);
    EXPECT_EQ(Tones(), c.tones);
  }
  // The hit occupies columns 5 to 7 of "the ABC line". Only it is highlighted; columns 4 and 8 on
  // either side keep the normal background.
  View("S.TXT", "<F3>abc<CR>");
  EXPECT_EQ(Text(24, 32, 49), "╠ SEARCH AGAIN (F3) ╣ ╠ NEW SEARCH or QUIT (F4) ╣");
  EXPECT_EQ(Fore(2, 5), 15);
  EXPECT_EQ(Back(2, 5), 1);
  EXPECT_EQ(Back(2, 8), 7);
  EXPECT_EQ(Back(2, 4), 7);
}

TEST_F(FileViewer, LaysTheRulerOverTheText) {
  Given("R.TXT", NumberedLines(5));
  EXPECT_EQ(View("R.TXT", "<F5>"), "end of keys");
  std::string top = "┌";
  std::string bottom = "└";
  std::string digits;
  // 78 signs between two corners make a ruler as wide as the screen.
  for (int i = 0; i < 78; ++i) {
    top += "┬";
    bottom += "┴";
  }
  // Eight groups of ten signs fill the 80 columns, with a bar at every tenth.
  for (int i = 0; i < 8; ++i) digits += "123456789│";
  EXPECT_EQ(Row(3), top + "┐");
  EXPECT_EQ(Row(4),
            "│        10        20        30        40        50        60        70        │");
  EXPECT_EQ(Row(5), digits);
  EXPECT_EQ(Row(6), bottom + "┘");
  // The ruler covers rows 3 to 6 only, so the first text line stays readable above it.
  EXPECT_EQ(Text(2, 1, 8), "Line 001");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_EQ(Fore(3, 1), 1);
  EXPECT_EQ(Back(3, 1), 7);
  EXPECT_EQ(View("R.TXT", "<F5>k"), "end of keys");
  // The key that closes the ruler brings back the text it had covered.
  EXPECT_EQ(Text(3, 1, 8), "Line 002");
}

TEST_F(FileViewer, DecoratesFormattedListings) {
  // Bytes makes the separator a single sign, so the columns can be counted: number in 1 and 2,
  // separator in 3, text from 4, the code with its braces in 9 to 12.
  Given("F.TXT", Bytes("12ºtext {12} x\r\n   cont\r\n"));
  EXPECT_EQ(View("F.TXT", "", CallMode::kNumberedBracedListing), "end of keys");
  // With both decorations the separator and the braces are replaced by blanks, but the blanks of
  // the braces keep the code's colour, as columns 9 and 12 show.
  EXPECT_EQ(Text(2, 1, 14), "12 text  12  x");
  struct Place {
    int col, fore, back;
  };
  for (const Place& p : std::vector<Place>{{1, 15, 2},
                                           {2, 15, 2},
                                           {3, 0, 7},
                                           {4, 0, 7},
                                           {9, 15, 5},
                                           {10, 15, 5},
                                           {12, 15, 5},
                                           {13, 0, 7}}) {
    SCOPED_TRACE(p.col);
    EXPECT_EQ(Fore(2, p.col), p.fore);
    EXPECT_EQ(Back(2, p.col), p.back);
  }
  // The continuation line has no number and so gets no number colour.
  EXPECT_EQ(Back(3, 1), 7);
  // Each of the other two modes handles only its own part: numbers alone leave the braces as text,
  // and braces alone leave the separator visible and the number uncoloured.
  EXPECT_EQ(View("F.TXT", "", CallMode::kNumberedListing), "end of keys");
  EXPECT_EQ(Text(2, 1, 14), "12 text {12} x");
  EXPECT_EQ(Back(2, 1), 2);
  EXPECT_EQ(View("F.TXT", "", CallMode::kBracedListing), "end of keys");
  EXPECT_EQ(Text(2, 1, 14), "12ºtext  12  x");
  EXPECT_EQ(Back(2, 1), 7);
}

TEST_F(FileViewer, PreparesTheQuickListing) {
  Given("Q.TXT",
        "\tab\x0c"
        "\r\n" +
            std::string(200, 'w') + "\r\n\tx\r\n");
  EXPECT_EQ(View("Q.TXT", "", CallMode::kQuickListing), "end of keys");
  EXPECT_EQ(Text(2, 1, 11), "        ab▄");
  EXPECT_EQ(Row(3), std::string(80, 'w'));
  // The third line holds a TAB before the x and no blanks, so this text can be found only after
  // the TAB has been widened.
  EXPECT_EQ(View("Q.TXT", "<F3>  x<CR>", CallMode::kQuickListing), "end of keys");
  EXPECT_EQ(Text(24, 1, 15), "FOUND :   >  x<");
  // Without the quick listing the control signs are not converted: TAB and form feed each take one
  // column and appear as their screen symbols.
  EXPECT_EQ(View("Q.TXT", "", CallMode::kIdle), "end of keys");
  EXPECT_EQ(Text(2, 1, 4), "○ab♀");
}

TEST_F(FileViewer, NamesTheSourceSlotInTheTitle) {
  Given("TEMPFILE.~A~", "x\r\n");
  // Calls ViewFile directly, because View would put the name of the work file into the slot and
  // the two names could not be told apart.
  Shell().sourceName = "REPORT.TXT";
  Keys("");
  EXPECT_EQ(RunProcedure([] { ViewFile("TEMPFILE.~A~", {.firstLine = 1, .lastLine = 1}); }),
            "end of keys");
  EXPECT_EQ(Text(1, 31, 19), " FILE <REPORT.TXT> ");
}

TEST_F(FileViewer, FindsNoLinesInAnEmptyFileOrRange) {
  Given("EMPTY.TXT", "");
  Given("ONE.TXT", "x\r\n");
  EXPECT_EQ(View("EMPTY.TXT", ""), "end of keys");
  EXPECT_EQ(Text(24, 27, 28), "NO such LINES found in FILE!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_EQ(View("ONE.TXT", "", CallMode::kIdle, 5, 3), "end of keys");
  EXPECT_EQ(Text(24, 27, 28), "NO such LINES found in FILE!");
  EXPECT_EQ(View("ONE.TXT", "k", CallMode::kIdle, 5, 3), "return");
}

}  // namespace
}  // namespace qv::testing
