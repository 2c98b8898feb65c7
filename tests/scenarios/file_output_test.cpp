/*
 * Scripts the answers of the file output dialogue and compares what reaches the screen, the
 * printer and the disk. A test places its input with Given and hands one key string to Output,
 * whose result tells where the run stopped: "end of keys" while a prompt was still waiting,
 * "return" once the last prompt was answered. In the longer scripts the first key picks screen,
 * printer or file, the second ASCII or binary handling, and the option answers follow the file
 * names. Files and printed text stay from run to run within a test, so the order of the runs
 * matters.
 */
#include "line_tools/file_output.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

std::string Lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The sign comes as a string because a box character takes several bytes in UTF-8. Bytes converts
// the finished rule so that it can be compared with raw printer output. The printed rule is 78
// signs wide, not the full 80 columns.
std::string Rule(const std::string& sign) {
  std::string rule;
  for (int i = 0; i < 78; ++i) rule += sign;
  return Bytes(rule) + "\r\n";
}

// The documentation directory is shared state reached through a reference, so the fixture saves
// it, replaces it for the test and puts it back afterwards. A test that sets it, as the help test
// does, therefore cannot affect the next one.
class FileOutputRun : public Scenario {
 protected:
  void SetUp() override {
    Scenario::SetUp();
    installed_ = InstalledDocumentDirectory();
    InstalledDocumentDirectory() = "";
  }
  void TearDown() override {
    InstalledDocumentDirectory() = installed_;
    Scenario::TearDown();
  }

  // Queues the keys and runs the procedure from its menu; the result is the way the run ended.
  // Without the last key the closing screen stays up for inspection, and with it the procedure
  // comes back to its caller.
  std::string Output(const std::string& keys) {
    Keys(keys);
    return RunProcedure(FileOutput);
  }

  // True when at least one of the three work files is still on disk. The tests ask this after a
  // run that returned or was left by Esc, not after one that stopped at a waiting prompt.
  bool WorkFilesLeft() const {
    return Exists("TEMPFILE.~A~") || Exists("TEMPLIST.~A~") || Exists("TEMPLIST.~AT");
  }

  bool OnScreen(const std::string& text) const {
    return ScreenDump().find(text) != std::string::npos;
  }

 private:
  std::string installed_;
};

// The answers of the ASCII dialogue: numbers, braces, symbols, leading blanks, length, range,
// EOF stop. Plain means: no numbers, codes left out, line length 80, the whole file.
const std::string kPlainAnswers = "nnnnynyk";

TEST_F(FileOutputRun, TheMenuKeysChooseTheWay) {
  EXPECT_EQ(Output("0"), "return");
  EXPECT_EQ(Text(2, 34, 11), "FILE OUTPUT");
  EXPECT_EQ(Text(12, 70, 1), "0");
  for (const std::string key : {"7", "A", "<Space>"}) {
    SCOPED_TRACE(key);
    EXPECT_EQ(Output(key), "end of keys");
    EXPECT_EQ(Text(18, 29, 24), " FAST METHOD is CHOSEN! ");
  }
}

// The TAB is widened to the next multiple of eight: "Hello" fills columns 1 to 5, three blanks
// follow, and "World" starts in column 9. In the second run F1 quits the viewer and k answers its
// closing message.
TEST_F(FileOutputRun, TheFastMethodListsAnyFile) {
  Given("IN.TXT", "Hello\tWorld\r\n");
  EXPECT_EQ(Output("<Space>kIN.TXT<CR>"), "end of keys");
  EXPECT_EQ(Text(1, 33, 15), " FILE <IN.TXT> ");
  EXPECT_EQ(Text(2, 1, 13), "Hello   World");
  EXPECT_EQ(Output("<Space>kIN.TXT<CR><F1>k"), "return");
  EXPECT_EQ(Shell().callMode, CallMode::kIdle);
}

TEST_F(FileOutputRun, HelpAndDocumentationComeFromHereOrFromTheInstallation) {
  EXPECT_EQ(Output("4"), "end of keys");
  EXPECT_EQ(Text(16, 21, 37), " FILE NOT FOUND in active DIRECTORY! ");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_EQ(Shell().sourceName, "");

  Given("HELP.TXT", "our own help\r\n");
  EXPECT_EQ(Output("4"), "end of keys");
  EXPECT_EQ(Text(1, 32, 17), " FILE <HELP.TXT> ");
  EXPECT_EQ(Text(2, 1, 12), "our own help");

  // Only now is there an installation to fall back on. The test has created no QUARVELO.DOC of its
  // own, so the text must come from this directory, while the source slot still holds the bare
  // name without a path.
  InstalledDocumentDirectory() = std::string(QV_SOURCE_DIR) + "/data";
  EXPECT_EQ(Output("5"), "end of keys");
  EXPECT_EQ(Text(1, 30, 21), " FILE <QUARVELO.DOC> ");
  EXPECT_TRUE(OnScreen("<QUAR-VELO>   Version 6.1 E"));
  EXPECT_EQ(Shell().sourceName, "QUARVELO.DOC");
}

TEST_F(FileOutputRun, PrintsWithAndWithoutTitle) {
  Given("IN.TXT", "Hello World\r\nline two\r\n");
  const std::string keys = "2akIN.TXT<CR>" + kPlainAnswers;
  // The printed text is the file plus one more CR LF.
  const std::string body = "Hello World\r\nline two\r\n\r\n";
  EXPECT_EQ(Output(keys + "n"), "end of keys");
  EXPECT_EQ(Text(24, 31, 23), "OUTPUT to PRINTER done!");
  EXPECT_EQ(Printer(), body);

  EXPECT_EQ(Output(keys + "nk"), "return");
  // The printer keeps the text of the first run, hence the body twice.
  EXPECT_EQ(Printer(), body + body);
  EXPECT_FALSE(WorkFilesLeft());

  EXPECT_EQ(Output(keys + "yk"), "return");
  const std::string indent(20, ' ');
  // Skips the two untitled prints from above. With a title, the output also gains a closing rule
  // and a form feed, which the untitled prints do not have.
  EXPECT_EQ(Printer().substr(2 * body.size()), Rule("═") + indent + "FILE <IN.TXT>\r\n" +
                                                   Rule("─") + indent + "LINE # 1 - 2 \r\n" +
                                                   Rule("─") + body + Rule("═") + "\r\n\x0c");
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(FileOutputRun, TheTitleNamesTheOptions) {
  // The literal is split because b is a hexadecimal digit and would otherwise be read as part of
  // the escape.
  Given("IN.TXT",
        "a\x0c"
        "b\r\n");
  // Numbers on every line, codes in braces, length 80, the whole file up to the EOF sign.
  EXPECT_EQ(Output("2akIN.TXT<CR>yyynynyky"), "end of keys");
  const std::string indent(20, ' ');
  const std::string title = Rule("═") + indent + "FILE <IN.TXT>\r\n" + Rule("─") + indent +
                            "LINE # 1 - 2 \r\n" + indent + "CODE <32 in BRACKETS {}\r\n" + indent +
                            "LINE NUMBERS ADDED!\r\n" + Rule("─");
  EXPECT_EQ(Printer(), title + Bytes("1ºa{12}\r\n2ºb\r\n\r\n") + Rule("═") + "\r\n\x0c");
}

// Nothing behind the EOF sign is printed. The unfinished line "b" gets its CR LF, but the
// additional empty line seen in the other prints does not appear before the closing rule.
TEST_F(FileOutputRun, TheEofSignThatStopsTheCopyEndsTheTitlesLastLine) {
  Given("IN.TXT",
        "a\r\nb\x1a"
        "after\r\n");
  EXPECT_EQ(Output("2akIN.TXT<CR>" + kPlainAnswers + "yk"), "return");
  const std::string indent(20, ' ');
  EXPECT_EQ(Printer(), Rule("═") + indent + "FILE <IN.TXT>\r\n" + Rule("─") + indent +
                           "LINE # 1 - 2 \r\n" + Rule("─") + "a\r\nb\r\n" + Rule("═") + "\r\n\x0c");
}

TEST_F(FileOutputRun, ShowsTheLineLengthThatWasChosen) {
  Given("LONG.TXT", Lines(100));
  EXPECT_EQ(Output("2akLONG.TXT<CR>" + kPlainAnswers + "n"), "end of keys");
  EXPECT_FALSE(OnScreen("MAXIMAL LINE NUMBER"));
  // The fifth answer is now n, which refuses the standard length and lets 120 be typed; the range
  // and EOF answers follow as before.
  EXPECT_EQ(Output("2akLONG.TXT<CR>nnnnn120<CR>nykn"), "end of keys");
  EXPECT_EQ(Text(12, 23, 40), "MAXIMAL LINE NUMBER has been set to 120 ");
  EXPECT_EQ(Text(13, 24, 36), "In Case of Trouble, set it to <80> !");
}

TEST_F(FileOutputRun, ClampsTheLineLength) {
  Given("IN.TXT", "x\r\n");
  struct Case {
    std::string choice;
    std::string typed;
    std::string shown;
  };
  // A length below 10 is raised to 10, while 0 or an empty entry gives the standard 80. The upper
  // limit is 9999 for a file but 80 on the screen, so 120 is cut there and 60 is kept.
  for (const Case& c : std::vector<Case>{{"3", "5", "MAXIMAL LINE LENGTH is > 10 <"},
                                         {"3", "0", "MAXIMAL LINE LENGTH is > 80 <"},
                                         {"3", "", "MAXIMAL LINE LENGTH is > 80 <"},
                                         {"3", "12000", "MAXIMAL LINE LENGTH is > 9999 <"},
                                         {"1", "120", "MAXIMAL LINE LENGTH on SCREEN is > 80 <"},
                                         {"1", "60", "MAXIMAL LINE LENGTH is > 60 <"}}) {
    SCOPED_TRACE(c.choice + " " + c.typed);
    // Output to a file also asks for the name of the copy and its confirmation, and these answers
    // must stand before the option answers.
    const std::string copy = c.choice == "3" ? "OUT<CR><CR>y" : "";
    EXPECT_EQ(Output(c.choice + "akIN.TXT<CR>" + copy + "nnnnn" + c.typed + "<CR>"), "end of keys");
    EXPECT_TRUE(OnScreen(c.shown));
  }
}

TEST_F(FileOutputRun, ClampsTheRange) {
  Given("IN.TXT", Lines(30));
  // The ends are typed in reverse. They are put in order as 10 to 50, and the upper end is then
  // cut to the 30 lines of the file, giving 10 to 30.
  const std::string range = "nnnnyy50<CR>10<CR>";
  EXPECT_EQ(Output("1akIN.TXT<CR>" + range), "end of keys");
  EXPECT_EQ(Text(15, 26, 28), "LINES in FILE <IN.TXT> : 30 ");
  EXPECT_EQ(Text(17, 11, 23), "ENTER RANGE for OUTPUT:");
  EXPECT_EQ(Text(18, 21, 19), "starting LINE #  50");
  EXPECT_EQ(Text(19, 20, 25), "OUTPUT of LINE # 10 - 30 ");
  EXPECT_EQ(Text(24, 30, 20), "FILE <IN.TXT> READY!");
  EXPECT_EQ(Output("3akIN.TXT<CR>OUT<CR><CR>y" + range + "k"), "end of keys");
  EXPECT_EQ(Text(12, 8, 23), "FILE >OUT.ASC< created!");
  EXPECT_EQ(File("OUT.ASC").substr(0, 9), "line 10\r\n");
  // The first k starts the output at the READY prompt and the second answers the closing message.
  // The copy stays; the work files do not.
  EXPECT_EQ(Output("3akIN.TXT<CR>OUT<CR><CR>y" + range + "kk"), "return");
  EXPECT_TRUE(Exists("OUT.ASC"));
  EXPECT_FALSE(WorkFilesLeft());
}

// The fourth answer decides about leading blanks: n keeps them, y removes them. The question about
// dividing words comes only after y for symbols and n for blanks, so scripts that choose this pair
// need one more answer.
TEST_F(FileOutputRun, AskToDivideWordsOnlyForSymbolsAndKeptBlanks) {
  Given("IN.TXT", "x\r\n");
  EXPECT_EQ(Output("1akIN.TXT<CR>nnyn"), "end of keys");
  EXPECT_TRUE(OnScreen("DIVIDE WORDS at END of LINE"));
  EXPECT_EQ(Output("1akIN.TXT<CR>nnnn"), "end of keys");
  EXPECT_TRUE(OnScreen("NO OUTPUT of CODE < 32 EXCEPT for <TAB> [Changed to SPACES]."));
  EXPECT_FALSE(OnScreen("DIVIDE WORDS"));
  EXPECT_EQ(Output("1akIN.TXT<CR>nnyy"), "end of keys");
  EXPECT_FALSE(OnScreen("DIVIDE WORDS"));
}

TEST_F(FileOutputRun, ListsAFormattedCopyOnTheScreen) {
  Given("IN.TXT", "Hello World\r\n\r\nlast\r\n");
  // Numbers also on empty lines, no braces, symbols, blanks kept, no dividing.
  const std::string keys = "1akIN.TXT<CR>yynynnynyk";
  EXPECT_EQ(Output(keys), "end of keys");
  EXPECT_EQ(Text(1, 33, 15), " FILE <IN.TXT> ");
  EXPECT_EQ(Text(2, 1, 13), "1 Hello World");
  // The line number has its own background colour, and the sign that separates it from the text is
  // shown as a blank.
  EXPECT_EQ(Back(2, 1), 2);
  EXPECT_EQ(Text(3, 1, 2), "2 ");
  EXPECT_EQ(Shell().callMode, CallMode::kIdle);  // the decoration went to the viewer
  EXPECT_EQ(Output(keys + "<F1>k"), "return");
  EXPECT_FALSE(WorkFilesLeft());
  EXPECT_EQ(Shell().copyName, "");
  // Leaving the viewer with Esc must remove the work files just as F1 does.
  EXPECT_EQ(Output(keys + "<Esc>"), "esc");
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(FileOutputRun, QuitsAtTheReadyPromptWithoutWriting) {
  // These are the plain answers with q in place of the final k, so the run ends before the printer
  // or the work file is touched.
  Given("IN.TXT", "x\r\n");
  EXPECT_EQ(Output("2akIN.TXT<CR>nnnnyny"
                   "q"),
            "return");
  EXPECT_EQ(Printer(), "");
  EXPECT_FALSE(Exists("TEMPFILE.~A~"));
  EXPECT_EQ(Shell().callMode, CallMode::kIdle);
}

TEST_F(FileOutputRun, FindsNoLinesInARangeOfAnEmptyFile) {
  Given("EMPTY.TXT", "");
  EXPECT_EQ(Output("1akEMPTY.TXT<CR>nnnnyy1<CR>5<CR>k"), "end of keys");
  EXPECT_EQ(Text(24, 27, 28), "NO such LINES found in FILE!");
  EXPECT_EQ(Output("1akEMPTY.TXT<CR>nnnnyy1<CR>5<CR>kk"), "return");
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(FileOutputRun, CleansABinaryFileForTheScreen) {
  // The length is given because the text contains zero bytes, at which a plain C string would end:
  // 2 + 4 + 2 + 2 + 2 + 1 = 13. The run of four zeros is shown as an underscore between two
  // blanks.
  Given("B.BIN", std::string("AB\0\0\0\0CD\r\nEF\x1a", 13));
  EXPECT_EQ(Output("1bkB.BIN<CR>"), "end of keys");
  EXPECT_EQ(Text(2, 1, 7), "AB _ CD");
  EXPECT_EQ(Text(3, 1, 2), "EF");
  EXPECT_EQ(Output("1bkB.BIN<CR><F1>k"), "return");
  EXPECT_FALSE(WorkFilesLeft());
  EXPECT_EQ(Shell().lastSourceName, "");
}

TEST_F(FileOutputRun, PrintsABinaryFileWithAFormFeed) {
  Given("B.BIN", std::string("AB\0CD\r\nEF", 9));
  EXPECT_EQ(Output("2bkB.BIN<CR>y"), "end of keys");
  // A single zero byte becomes one blank, the unfinished last line gets its CR LF, and a form feed
  // closes the print.
  EXPECT_EQ(Printer(), "AB CD\r\nEF\r\n\x0c");
  EXPECT_EQ(Text(24, 10, 21), "FILE >B.BIN< PRINTED!");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
  EXPECT_EQ(Output("2bkB.BIN<CR>yk"), "return");
  EXPECT_FALSE(WorkFilesLeft());
}

TEST_F(FileOutputRun, CopiesABinaryFileWithDefaultsOrOwnOptions) {
  Given("B.BIN", std::string("AB\0CD\r\n", 7));
  // The n after 3b takes the default options and goes straight to the file names; y opens the
  // option screens instead, as the run below shows.
  EXPECT_EQ(Output("3bnkB.BIN<CR>OUT<CR><CR>yk"), "return");
  EXPECT_EQ(File("OUT.ASC"), "AB CD\r\n\r\n");
  EXPECT_EQ(Output("3by"), "end of keys");
  EXPECT_EQ(Text(5, 21, 42), " OPTIONS for REFORMATING of a BINARY FILE ");
  EXPECT_EQ(Text(10, 4, 20), "*** PROCEDURE to REM");
}

}  // namespace
}  // namespace qv::testing
