/*
 * Asks which control codes to remove or replace, then runs the copy with those options. Each group
 * of questions fills its part of one options record, and later questions depend on earlier
 * answers, so the order of the groups matters. A pass ends in go, again or stop; again repeats the
 * whole dialog from the defaults. The file names reach the run through the shared shell state, and
 * the closing code 26 is settled only after the run, while the copy is still open.
 */
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/printer_codes.h"

namespace qv {
namespace {

// A question at column col of the cursor's row, answered with default No.
bool AskNo(std::string_view question, int col = 1) { return AskAt(col, question, 0) == 1; }

// The warning colors fill rows 1 to 10 before the text goes on them. The text colors return before
// the outer box, so the questions from row 12 on start with them.
void DrawIntroduction() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  Color(s.warnFore, s.warnBack);
  for (int row = 1; row <= 10; ++row) Blanks(row, 1, 80);
  PrintAt(3, 18, "REPLACE or ELIMINATE PRINTER CODES in ASCII-FILES");
  DrawCenteredBox(2, 4, 60);
  PrintAt(5, 7, "ELIMINATE or REPLACE some or all ASCII-CODES < 32 in any ASCII FILE.");
  PrintAt(6, 9, "OPTIONS for <CR> <LF> <TAB> <FF> <EOF> [CODE 13, 10, 9, 12, 26].");
  PrintAt(7, 7, "CONSECUTIVE <CR>+<LF> [= EMPTY LINES] may be REDUCED to 1 or 2 PAIRS.");
  PrintAt(8, 16, "<TAB> can be TRANSFORMED in any number of <SPACES>.");
  PrintAt(9, 20, "Also, change old WORDSTAR to ASCII FORMAT.");
  Color(s.textFore, s.textBack);
  DrawCenteredBox(1, 10, 80);
}

void AskOtherCodes(PrinterCodesOptions& o) {
  Screen& screen = TheScreen();
  screen.Locate(12, 1);
  o.otherCodes = AskNo("ELIMINATE/REPLACE ALL ASCII CODES < 32 EXCEPT 9,10,12,13,26 :", 2);
  if (!o.otherCodes) return;
  screen.PrintLine("   ENTER    <0>  to  ELIMINATE ASCII-Code < 32 (except 9,10,12,13,26)");
  screen.PrintLine("   ENTER   <13>  to  REPLACE with <CR>+<LF>");
  screen.PrintLine("   ENTER <1000>  for NO CHANGES");
  screen.PrintLine("   ENTER  1-255  to  REPLACE with new CODE NUMBER");
  screen.Locate(17, 43);
  const int typed = ReadNumber("INPUT (0-255/1000) : ");
  // Negative numbers count as 0 and so eliminate the codes, while 256 and more mean no change: -5
  // gives 0, 300 gives 1000, and 0 to 255 stay as typed.
  o.replacement = typed < 0 ? 0 : (typed >= 256 ? kNoChange : typed);
  BlankRow(17);
  screen.Locate(17, 4);
  if (o.replacement == kNoChange) {
    // Taken back, so that the option reads as not chosen in the later tests of this flag.
    o.otherCodes = false;
    screen.PrintLine("*** NO CHANGES CHOSEN ***");
    return;
  }
  screen.Print("ALL ASCII CODES < 32 EXCEPT 9,10,12,13,26 ");
  if (o.replacement == 0) {
    screen.PrintLine("will be ELIMINATED");
  } else if (o.replacement == 13) {
    screen.PrintLine("will be REPLACED by <CR>+<LF>");
  } else {
    screen.PrintLine("are REPLACED with CODE <" + std::to_string(o.replacement) + ">");
  }
}

void AskTab(PrinterCodesOptions& o) {
  Screen& screen = TheScreen();
  o.tab = AskNo(" ELIMINATE <TAB> [CODE 9] or REPLACE with <SPACES>");
  if (!o.tab) return;
  screen.Locate(screen.Row(), 4);
  const int width = ReadNumber("INPUT NUMBER of SPACES to REPLACE (1-80) [>0< to ELIMINATE] : ");
  // Everything below 1 becomes 0, which the copy treats as dropping the TAB; 100 becomes 80.
  o.tabWidth = width > 80 ? 80 : (width < 1 ? 0 : width);
  screen.Locate(screen.Row(), 17);
  if (o.tabWidth > 0) {
    screen.PrintLine("<TAB> will be REPLACED with" + ListForm(o.tabWidth) + "SPACES!");
  } else {
    screen.PrintLine("<TAB> will be ELIMINATED!");
  }
}

void AskLineEnds(PrinterCodesOptions& o) {
  o.eliminateLf = AskNo(" ELIMINATE LINE FEED <LF> [CODE 10]");
  o.eliminateCr = AskNo(" ELIMINATE CARRIAGE RETURN <CR> [CODE 13]");
  // With both line ends gone the lines are joined; only code 26 turned into CR LF can still
  // make empty lines, and those go.
  if (o.eliminateLf && o.eliminateCr && !(o.otherCodes && o.replacement == 13)) {
    // Sets the limit of one line end in a row without asking: three codes 26 in succession, turned
    // into CR LF, then leave a single pair, because the second already exceeds the limit.
    o.noEmptyLines = true;
    return;
  }
  o.noEmptyLines = AskNo(" ELIMINATE all EMPTY LINES");
  // Asked only after a No, since the stricter limit of one line end wins over the limit of two in
  // the copy.
  if (!o.noEmptyLines) {
    o.atMostOneEmptyLine = AskNo(" ELIMINATE more than ONE consecutive EMPTY LINE");
  }
}

void AskPageAndFileCodes(PrinterCodesOptions& o) {
  o.eliminateFf = AskNo(" ELIMINATE all FORM FEED Signs <FF> [CODE 12]");
  o.eliminateEof = AskNo(" ELIMINATE all END-of-FILE Signs <EOF> [CODE 26]");
  // Elimination takes precedence in the copy, so a replacement is offered only while code 26 is
  // kept.
  if (!o.eliminateEof) o.eofToCrLf = AskNo(" REPLACE CODE 26 <EOF> with <CR>+<LF> [CODE 13+10]");
  o.wordStar = AskNo(" TRANSFORM old WORDSTAR to ASCII FORMAT");
}

enum class Choice { kGo, kAgain, kStop };

// One pass of the dialog: the options, the files and the confirmation.
Choice ChooseOptionsAndFiles(PrinterCodesOptions& o, int& statusRow) {
  // Expects options at their defaults, because a skipped question leaves its field as it was. The
  // status row is set only once the file dialogs have been reached, which holds for each go.
  DrawIntroduction();
  AskOtherCodes(o);
  AskTab(o);
  AskLineEnds(o);
  AskPageAndFileCodes(o);
  // Tested before the file dialogs, so that no names are asked for a copy that would equal its
  // source.
  if (!ChangesAnything(o)) {
    Screen& screen = TheScreen();
    screen.NewLine();
    screen.Locate(screen.Row(), 27);
    screen.PrintLine("*** NO CHANGES CHOSEN ***");
    PressAnyKey(":");
    return Choice::kStop;
  }
  const FileDialogAnswer files = AskFileDialogs();
  statusRow = files.statusRow;
  if (files.answer == 2) {
    FallingTone();
    FallingTone();
  }
  // A negative answer or 2 stops, 1 goes on, and what remains, such as 0, starts the dialog again.
  if (files.answer < 0 || files.answer == 2) return Choice::kStop;
  return files.answer == 1 ? Choice::kGo : Choice::kAgain;
}

}  // namespace

void ReplacePrinterCodes() {
  PrinterCodesOptions options;
  int statusRow = 0;
  for (;;) {
    // Without the reset a second pass could inherit answers: a TAB width of 8 would survive, and
    // so would a Yes to the limit of two line ends when that question is skipped.
    options = PrinterCodesOptions{};
    const Choice choice = ChooseOptionsAndFiles(options, statusRow);
    if (choice == Choice::kStop) return;
    if (choice == Choice::kGo) break;
  }
  ShowHandling(statusRow);
  ShellState& s = Shell();
  CloseAllFiles();
  // Reader, writer and copying loop share one size, 65536 bytes by default.
  auto source = OpenInput(s.sourceName, options.chunkSize);
  auto copy = OpenOutput(s.copyName, options.chunkSize);
  LineStatus status(statusRow);
  RunPrinterCodes(options, *source, *copy, status.Callback());
  TheScreen().Locate(22, 1);
  // Must come between the run and the close. The byte goes straight to the copy, past the
  // filtering, so it is written even when all codes 26 were eliminated.
  if (AskNo(" CLOSE FILE with <EOF> [CODE 26]", 10)) copy->Put('\x1a');
  copy->Close();
  BlankRow(22);
  RisingTone();
  ShowResult(statusRow, {.handled = "", .created = "> CREATED!"});
}

}  // namespace qv
