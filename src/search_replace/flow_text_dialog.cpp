/*
 * Asks for the flow text options on the screen, then for the files, and runs the conversion with a
 * status row. Both entry points go through RunDialog and differ only in the call mode, which
 * decides whether the questions are put or the defaults taken at once. The answers collect in one
 * options struct that is kept while the questions are repeated. The file names are read from the
 * shell state only after the file dialogs have returned a status row, and the streams are opened
 * last.
 */
#include <algorithm>

#include "platform/console.h"
#include "platform/files.h"
#include "search_replace/flow_text.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// Moves to column col of the next row, leaving an empty row before it when asked.
void NextLine(int col, bool emptyLineBefore = true) {
  Screen& screen = TheScreen();
  if (emptyLineBefore) screen.NewLine();
  // Only the column is set here; the row is the one the output before has left.
  screen.Locate(screen.Row(), col);
}

bool AskYes(std::string_view question, int col, bool emptyLineBefore = true) {
  if (emptyLineBefore) TheScreen().NewLine();
  // Any answer other than 1 counts as no.
  return AskAt(col, question, 1) == 1;
}

void PrintNote(int col, std::string_view text) {
  NextLine(col, false);
  TheScreen().PrintLine(text);
}

void DrawTitle() {
  ShellState& s = Shell();
  // The text colours are set before the clear and again after the title, which changes them, so
  // that the questions do not appear in the title's colours.
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.cBright + s.cBrown, s.cBlack);
  Blanks(2, 1, 80);
  PrintAt(3, 20, " COMPLETELY UNFORMAT any ASCII TEXT FILE  ");
  Blanks(4, 1, 80);
  DrawCenteredBox(2, 4, 44);
  Color(s.textFore, s.textBack);
  TheScreen().Locate(6, 6);
  TheScreen().ShowCursor(true);
}

void AskParagraphSign(FlowTextOptions& o) {
  // Two questions give three results: yes removes the sign, no and then yes makes it a line end,
  // no twice keeps it.
  if (AskYes("REMOVE PARAGRAPH Sign [CODE 20]", 6)) {
    o.paragraphSign = ParagraphSign::kRemoved;
    return;
  }
  o.paragraphSign = AskYes("REPLACE PARAGRAPH SIGN by <CR>+<LF> [CODE 13+10]", 9, false)
                        ? ParagraphSign::kLineEnd
                        : ParagraphSign::kKept;
}

void AskLeadingBlanks(FlowTextOptions& o) {
  if (AskYes("REMOVE all SPACES [CODE 32] at START of LINE", 6)) {
    o.leadingBlanksFirst = true;
    o.allLeadingBlanks = true;
    return;
  }
  // An earlier pass's yes must not survive a no: the limit typed now has to take effect.
  o.leadingBlanksFirst = false;
  NextLine(7, false);
  const int limit = ReadNumber("MAXIMUM of SPACES to be REMOVED at START of LINE  (0-9999) ? ");
  // A limit above 9999 is shown as 10000 and removes them all.
  o.allLeadingBlanks = limit > 9999;
  // 25 gives a limit of 25; 12000 sets the flag for all blanks and leaves the limit at 0; -5
  // becomes 0, which removes none.
  o.leadingBlankLimit = o.allLeadingBlanks ? 0 : std::max(limit, 0);
  if (limit < 1) {
    PrintNote(12, "Remove NO spaces.");
  } else {
    PrintNote(12, "REMOVE maximum" + ListForm(o.allLeadingBlanks ? 10000 : limit) + "SPACES!");
  }
  TheScreen().NewLine();
}

void AskTab(FlowTextOptions& o) {
  o.keepTabs = !AskYes("REPLACE <TAB> [CODE 9] by SPACES", 6);
  if (o.keepTabs) return;
  NextLine(9, false);
  const int width = ReadNumber("How many SPACES to REPLACE one <TAB>  (0-80) : ");
  // Numbers out of range are pulled to the nearest bound: 200 gives 80, and -3 gives 0, which
  // removes the TAB.
  o.tabBlanks = std::clamp(width, 0, 80);
  if (o.tabBlanks == 0) {
    PrintNote(12, "<TAB> will be ELIMINATED!");
  } else {
    PrintNote(12, "<TAB> will be REPLACED by" + ListForm(o.tabBlanks) + "SPACE(S)!");
  }
  // Worth saying only when TABs leave blanks behind and blanks at a line start are removed at all.
  if ((o.allLeadingBlanks || o.leadingBlankLimit > 0) && o.tabBlanks > 0) {
    PrintNote(7, "<TAB> transformed to SPACES can be REMOVED with other SPACES!");
  }
}

// The questions after a refused "ACCEPT DEFAULTS"; the last answer: 0 no, 1 yes, 2 quit.
int AskOptions(FlowTextOptions& o) {
  AskParagraphSign(o);
  AskLeadingBlanks(o);
  o.trailingBlanks = AskYes("REMOVE all SPACES at END of LINE", 6, false);
  o.hyphens = AskYes("REMOVE all HYPHENS (-) [CODE 45] at END of LINE", 6, false);
  // With the blanks gone at both ends of a line, nothing would separate its last word from the
  // next line's first one, so only then is the question put.
  if (o.allLeadingBlanks && o.trailingBlanks) {
    NextLine(6);
    TheScreen().PrintLine("ADD 1 SPACE at End of LINE to SEPARATE last WORD of LINE");
    o.addBlank = AskYes("from first WORD of NEXT LINE if there was NO HYPHEN", 9, false);
  }
  AskTab(o);
  NextLine(6);
  TheScreen().PrintLine("EXCEPT for CODES 13 <CR>, 10 <LF>, 9 <TAB> and 20 <PARA>");
  o.controlCodes = AskYes("REMOVE all CODES < 32 starting at LINE POSITION 3", 9, false);
  NextLine(12);
  TheScreen().Print("Input ALRIGHT  [>Q< to QUIT]");
  return AskYesNo(2);
}

// The options, or false after the cancel ending.
bool ChooseOptions(CallMode mode, FlowTextOptions& o) {
  o.addBlank = false;  // only asked in some passes; the first pass starts without it
  for (;;) {
    DrawTitle();
    if (mode == CallMode::kFlowTextPrePass) break;
    TheScreen().Print("ACCEPT DEFAULTS of PROCEDURE");
    if (AskYesNo(1) == 1) break;
    // Answer 0 goes round again with the options as they now stand.
    const int answer = AskOptions(o);
    if (answer == 1) return true;
    if (answer == 2) {
      CancelOperation();
      return false;
    }
  }
  // Starts afresh, so that nothing from refused rounds survives, nor the addBlank switched off
  // above: the defaults have it on.
  o = FlowTextOptions{};
  return true;
}

void RunDialog(CallMode mode) {
  FlowTextOptions options;
  if (!ChooseOptions(mode, options)) return;
  const int statusRow = RunFileDialogs();
  if (statusRow == 0) return;
  ShowHandling(statusRow);
  ShellState& s = Shell();
  // The source comes first, so that an exception from opening it leaves the copy unopened.
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  LineStatus status(statusRow);
  RunFlowText(options, *source, *copy, status.Callback());
  // Closed before the result is shown, so that an exception from closing is not preceded by a
  // result.
  copy->Close();
  ShowResult(statusRow);
}

}  // namespace

void FlowText() { RunDialog(CallMode::kIdle); }

void FlowTextPrePass() { RunDialog(CallMode::kFlowTextPrePass); }

}  // namespace qv
