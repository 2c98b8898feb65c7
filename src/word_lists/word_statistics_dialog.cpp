/*
 * Takes the word list from the finished scan to the end question. FinishWordList shows the totals
 * and asks whether to go on; on a yes the word-list file is sorted, collapsed into the counting
 * file, browsed and, if wanted, written to a file or the printer. The order is fixed: the collapse
 * needs a sorted file, and browsing and output read the counting file, which is removed last. File
 * names and colours are shared through Shell(), and many lines print on whatever row the cursor
 * was left on.
 */
#include <memory>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/printer.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "word_lists/merge_sort.h"
#include "word_lists/word_browser.h"
#include "word_lists/word_statistics.h"

namespace qv {
namespace {

// Entry i - 1 belongs to length i, so the 20 entries cover lengths 1 to 20. Longer words are
// counted together in byLength[21], which has its own line in ShowStatistics.
constexpr const char* kLengthLabels[] = {
    "  - WORDS :    1 Character   = ", "  - WORDS :    2 Characters  = ",
    "  - WORDS :    3 Characters  = ", "  - WORDS :    4 Characters  = ",
    "  - WORDS :    5 Characters  = ", "  - WORDS :    6 Characters  = ",
    "  - WORDS :    7 Characters  = ", "  - WORDS :    8 Characters  = ",
    "  - WORDS :    9 Characters  = ", "  - WORDS :   10 Characters  = ",
    "  - WORDS :   11 Characters = ",  "  - WORDS :   12 Characters = ",
    "  - WORDS :   13 Characters = ",  "  - WORDS :   14 Characters = ",
    "  - WORDS :   15 Characters = ",  "  - WORDS :   16 Characters = ",
    "  - WORDS :   17 Characters = ",  "  - WORDS :   18 Characters = ",
    "  - WORDS :   19 Characters = ",  "  - WORDS :   20 Characters = ",
};

void ShowNoWords() {
  ShellState& s = Shell();
  Color(s.cBright + s.cBrown, s.cBlack);
  for (int row = 10; row <= 14; ++row) Blanks(row, 5, 72);
  // The fixed text around the name has 24 characters: 9 before it, then the bracket and the 14 of
  // the message. A name of 6 gives 30 in all and column 40 - 15 = 25.
  PrintAt(12, CenteredColumn(s.sourceName.size() + 24),
          "In FILE <" + s.sourceName + ">" + "NO SUCH WORDS!");
  // Clearing the name along with the file keeps the shell from pointing at a list that is gone.
  DeleteIfExists(s.wordListName);
  s.wordListName.clear();
  PressAnyKey("*");
}

// The text centred on the current row, ending the line.
void PrintLineCentered(std::string_view text) { PrintLineAt(CenteredColumn(text.size()), text); }

// Prints ten rows in two columns, length i at the left and i + 10 at the right: the third row
// shows byLength[3] and byLength[13].
void ShowLengthTable(const WordListCounters& counters) {
  Screen& screen = TheScreen();
  for (int i = 1; i <= 10; ++i) {
    // The row is taken once, before printing, so that both halves land on it wherever the first
    // leaves the cursor.
    const int row = screen.Row();
    PrintAt(row, 1, kLengthLabels[i - 1] + ListForm(counters.byLength[i]));
    PrintAt(row, 40, kLengthLabels[i + 9] + ListForm(counters.byLength[i + 10]));
    screen.NewLine();
  }
}

// A mark of 0 means that no markers are in use. With a negative list the mark joins that line;
// without one it gets its own, and with neither nothing is printed.
void ShowProcessedLists(const WordListOptions& o) {
  if (o.useNegativeList) {
    std::string text = "NEGATIVE LIST <" + o.negativeListName + "> ";
    if (o.exclusionMark != 0) text += "and MARK >" + ListForm(o.exclusionMark) + "< ";
    PrintLineAt(10, text + "processed.");
  } else if (o.exclusionMark != 0) {
    PrintLineAt(18, "WORDS between MARKERS [CODE >" + ListForm(o.exclusionMark) + "<] NOT LISTED!");
  }
}

// Only the start row is fixed. Each line goes on the current row and ends it, so the optional
// lines push the later ones down without leaving gaps.
void ShowStatistics(const WordListOptions& o, const WordListCounters& counters) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  screen.Locate(3, 1);
  PrintLineCentered("WORDS FOUND in <" + s.sourceName + ">");
  PrintLineAt(30, "LENGTH:" + ListForm(o.minLength) + "-" + ListForm(o.maxLength));
  if (!o.selection.empty()) {
    PrintLineCentered(std::string(o.selectWithin ? "Containing" : "Beginning with") +
                      " the STRING >" + o.selection + "<");
  }
  PrintLineAt(24, "Number of WORDS found :" + ListForm(counters.wordsFound));
  PrintLineAt(24, "TOTAL Number of CHARACTERS :" + ListForm(counters.totalCharacters));
  PrintLineAt(24, "Number of Words according to LENGTH :");
  ShowLengthTable(counters);
  PrintLineAt(25, "WORDS :   > 21 Characters =" + ListForm(counters.byLength[21]));
  PrintLineAt(25, std::string(o.keepCase ? "NOT " : "") + "MATCHING Upper/lower CASE.");
  ShowProcessedLists(o);
  screen.NewLine();
  // Exactly 9000 words give no warning. The warning colours stay set afterwards; FinishWordList
  // returns to the text colours before its question.
  if (counters.wordsFound > 9000) {
    Color(s.warnFore, s.warnBack);
    BlankRow(screen.Row());
    PrintLineAt(18, "WARNING:  LARGE FILES will take a LONG TIME !");
  }
}

void ShowSortedMessages() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  BlankRow(screen.Row());
  PrintLineAt(21, "FILE <" + s.wordListName + "> successfully SORTED!");
  screen.NewLine();
  PrintLineAt(20, "The SORTED WORD LIST FILE <" + s.wordListName + ">");
  PrintLineCentered("with WORDS of FILE <" + s.sourceName + ">");
  PrintLineAt(20, std::string("will be COPIED to FILE <") + std::string(kCountFileName) + ">");
  screen.NewLine();
}

// Lines between two checks for Esc while the records are written.
constexpr std::int64_t kEscEvery = 256;

// The bar's row with its 50 blanks in the warning colours; blocks are added from column 16.
int DrawBarFrame() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  const int row = screen.Row();
  // The label "0 % " fills columns 12 to 15, so the 50 blanks start at column 16. The colours
  // change only after this print, which leaves the labels in the old ones and the blocks in the
  // warning colours.
  PrintAt(row, 12, "0 % " + std::string(50, ' ') + " 100 %");
  Color(s.warnFore, s.warnBack);
  Blanks(row, 16, CollapseBar::kBlocks);
  return row;
}

// Returns the number of records, which is the number of different words.
std::int64_t CollapseIntoRecords(const WordListOptions& o, const WordListCounters& counters) {
  const int barRow = DrawBarFrame();
  CollapseBar bar(counters.wordsFound);
  auto sorted = OpenInput(Shell().wordListName);
  auto records = OpenOutput(kCountFileName);
  const std::int64_t count = CollapseWordList(o.addNumbers, *sorted, *records, [&](std::int64_t l) {
    // blocks() already includes the new block, so the first goes to column 16 and the fiftieth to
    // column 65.
    if (bar.LineRead(l)) PrintAt(barRow, 15 + bar.blocks(), "█"_cp);
    if (l % kEscEvery == 0) CheckEsc();
  });
  records->Close();
  // The totals are printed from the current row, so the cursor has to leave the bar first.
  TheScreen().Locate(barRow + 1, 1);
  return count;
}

// Section 6: sort, collapse and the totals.
void SortAndCollapse(const WordListOptions& o, const WordListCounters& counters) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  PrintAt(2, 32, "CREATING WORD LIST");
  DrawCenteredBox(1, 3, 40);
  PrintAt(5, 16, "SORTING the WORD LIST FILE <" + s.wordListName + "> ... ");
  // The sort is given only a name, so files still open are closed before it starts.
  CloseAllFiles();
  // CollapseWordList compares a line only with the one before it. Without the sort, the lines a,
  // b, a would give three records instead of two.
  MergeSortFile(s.wordListName, 1);
  ShowSortedMessages();
  const std::int64_t records = CollapseIntoRecords(o, counters);
  CloseAllFiles();
  Color(s.textFore, s.textBack);
  if (counters.wordsFound > 120) {
    for (int i = 0; i < 3; ++i) screen.NewLine();
  }
  Blanks(screen.Row(), 6, 70);
  PrintLineAt(15, "TOTAL NUMBER of WORDS:" + ListForm(counters.wordsFound) +
                      "*** DIFFERENT WORDS:" + ListForm(records));
  Color(s.textFore, s.textBack);
  screen.NewLine();
}

// withFrequency matters for the file alone; the printer list has the counts in either case.
struct OutputChoice {
  bool file = false;
  bool withFrequency = true;
  bool printer = false;
};

// Sets choice.file only after the last yes, so leaving early at an empty or refused name means no
// file output.
void AskFileOutput(OutputChoice& choice) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Blanks(23, 1, 80);
  screen.Locate(23, 1);
  choice.withFrequency = AskAt(20, "Also OUTPUT FREQUENCY of WORDS", 1);
  AskCopyName();
  // The counting file is the input of the output run, so it cannot also be the copy.
  if (s.copyName.empty() || s.copyName == kCountFileName) {
    Color(s.cWhite, s.cBlack);
    for (int row = 21; row <= 25; ++row) Blanks(row, 1, 80);
    return;
  }
  const int row = screen.Row();
  choice.file = AskYesNo(2) == 1;
  BlankRow(row);
  if (choice.file) {
    const std::string text = " SORTED LIST to FILE <" + s.copyName + "> ";
    PrintCentered(row, text);
  }
}

OutputChoice AskOutput() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  OutputChoice choice;
  Color(s.cWhite, s.cBlue);
  Blanks(22, 1, 80);
  Color(s.cBlue, s.cWhite);
  Blanks(23, 1, 80);
  Color(s.cWhite, s.cBlue);
  const std::string title = "WORD LIST of FILE <" + s.sourceName + ">";
  PrintCentered(22, title);
  Color(s.cBlue, s.cWhite);
  // AskAt takes its row from the cursor, so the row has to be set before the question.
  screen.Locate(23, 1);
  if (AskAt(6, "COPY SORTED LIST without DOUBLES to NEW FILE", 0)) AskFileOutput(choice);
  Color(s.cWhite, s.cBlue);
  Blanks(22, 1, 80);
  screen.Locate(22, 1);
  choice.printer = AskAt(6, "SORTED LIST with Number of EQUAL WORDS to PRINTER", 0);
  Blanks(22, 1, 80);
  if (choice.printer) {
    PrintAt(22, 24, "SORTED LIST will be sent to PRINTER!");
  } else {
    PrintAt(22, 25, "SORTED LIST will NOT be PRINTED!");
  }
  return choice;
}

void WriteOutput(const WordListOptions& o, const OutputChoice& choice) {
  ShellState& s = Shell();
  PressAnyKey("Computer is working...");
  CloseAllFiles();
  auto records = OpenInput(kCountFileName);
  // A null pointer stands for an output that was not chosen; RunWordOutput skips it.
  std::unique_ptr<ByteWriter> file;
  if (choice.file) file = OpenOutput(s.copyName);
  std::unique_ptr<ByteWriter> printer;
  if (choice.printer) printer = OpenPrinter();
  Color(s.warnFore, s.warnBack);
  Blanks(24, 1, 80);
  RunWordOutput(OutputOptionsOf(o, s.sourceName, choice.withFrequency), *records, file.get(),
                printer.get(), [](std::int64_t n, std::string_view word) {
                  // Called before each record is written. Esc is checked at every record here, not
                  // every 256 lines as in the collapse.
                  PrintAt(24, 15, "Processing WORD  #" + ListForm(n) + " > " + std::string(word));
                  CheckEsc();
                });
  if (printer) printer->Close();
  if (file) file->Close();
  CloseAllFiles();
}

// Runs after a refusal of both outputs too, so it has to word that case as well.
void ShowOutputResult(const OutputChoice& choice) {
  ShellState& s = Shell();
  Color(s.cBlue, s.cWhite);
  Blanks(23, 1, 80);
  if (choice.file) {
    const std::string text = "OUTPUT to FILE <" + s.copyName + ">";
    PrintCentered(23, text);
  } else {
    PrintAt(23, 32, "NO OUTPUT to FILE!");
  }
  Color(s.cWhite, s.cBlue);
  if (choice.printer) {
    Blanks(22, 1, 80);
    PrintAt(22, 26, "SORTED LIST has been PRINTED!");
  }
  Blanks(24, 1, 80);
  PrintAt(24, 21, std::string("Temporary FILE <") + std::string(kCountFileName) + "> deleted.");
  RisingTone();
  PressAnyKey("*");
}

// Section 7: browsing, then the file and printer output.
void BrowseAndOutput(const WordListOptions& o) {
  if (AskAt(6, "SHOW SORTED WORDS on SCREEN", 1)) {
    BrowseWordCounts({o.keepCase ? 1 : 0, o.selection, std::to_string(o.minLength)});
  }
  const OutputChoice choice = AskOutput();
  if (!choice.file && !choice.printer) {
    FallingTone();
  } else {
    WriteOutput(o, choice);
  }
  ShowOutputResult(choice);
}

// Section 8: whether the word-list file stays; the counting file goes.
void EndWordList(const WordListOptions& o, bool counted) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  CloseAllFiles();
  Color(s.cWhite, s.cBlue);
  Blanks(24, 1, 80);
  if (o.addNumbers) {
    PrintAt(24, 3,
            "DELETE FILE <" + s.wordListName + "> with WORDS found + LINE NUMBERS   (Yes/No) ? ");
  } else {
    PrintAt(24, 3,
            "DELETE ASCII FILE <" + s.wordListName + "> with all the WORDS FOUND    (Yes/No) ? ");
  }
  const Key key = ReadKey();
  // An extended key is ruled out first, since its code is not a character. Y in either case
  // deletes the list; any other key keeps it.
  const bool remove = !key.extended && UpperChar(static_cast<char>(key.code)) == 'Y';
  screen.Print(remove ? "Y" : "N");
  if (remove) {
    DeleteIfExists(s.wordListName);
    s.wordListName.clear();
  }
  // Without the sort no counting file was made in this run, so there is nothing to remove.
  if (counted) DeleteIfExists(kCountFileName);
}

}  // namespace

void FinishWordList(const WordListOptions& options, const WordListCounters& counters) {
  ShellState& s = Shell();
  // This path skips EndWordList and its question: ShowNoWords has already deleted the list file.
  if (counters.wordsFound == 0) {
    ShowNoWords();
    return;
  }
  ShowStatistics(options, counters);
  Color(s.textFore, s.textBack);
  TheScreen().Locate(24, 10);
  TheScreen().Print("SHOW LISTING  [max. 30 CHARACTERS/WORD]");
  const bool listing = AskYesNo(1) == 1;
  if (listing) {
    SortAndCollapse(options, counters);
    BrowseAndOutput(options);
  } else {
    Color(s.cBlue, s.cWhite);
    Blanks(23, 1, 80);
    PrintAt(23, 20, "***  WORD LIST has NOT been SORTED !  ***");
  }
  // Asked on both paths, because the word-list file exists whether it was sorted or not. The flag
  // tells whether there is a counting file to delete.
  EndWordList(options, listing);
}

}  // namespace qv
