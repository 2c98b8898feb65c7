/*
 * Leads the user from the file names and a confirmation to the equal-length copy, which asks on
 * the screen about each piece of text it finds. Until the confirmation is answered with 1, each
 * way out returns before a file is opened. During the run the copying calls back into the
 * presenter for the pieces and into the status line for progress; both draw on the same screen, so
 * the presenter sets its colors before it prints.
 */
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/equal_length_replace.h"
#include "text_cleanup/text_lines.h"

namespace qv {
namespace {

constexpr int kStoppedRow = 15;
constexpr int kLastShownRow = 17;
constexpr int kQuestionRow = 20;
constexpr int kPieceRow = 21;
constexpr int kEntryRow = 22;

// The runs on the screen: each piece with the question, the typed replacement and the last
// text written.
class ScreenPresenter : public PatchPresenter {
 public:
  void StartRun() override {
    QuestionColors();
    BlankRow(kQuestionRow);
    PrintAt(kQuestionRow, 9, "REPLACE the following TEXT  [>Q< to QUIT] :");
  }

  // Y and Q are the only keys with an effect; any other one keeps the piece. The letter taken is
  // echoed, not the key pressed: an x shows as N.
  PatchAnswer Ask(std::string_view piece) override {
    ShellState& s = Shell();
    Color(TheScreen().Fore(), s.cMagenta);
    BlankRow(kPieceRow);
    Color(s.cBright + s.cBrown, s.cBlack);
    PrintAt(kPieceRow, 1, piece);
    QuestionColors();
    Blanks(kQuestionRow, 58, 20);
    BlankRow(kEntryRow);
    PrintAt(kQuestionRow, 58, "(Yes/No/Q) ? ");
    const Key key = ReadKey();
    // An extended key's code is no character, so it becomes N before it could pass for a Y or Q.
    const char c = key.extended ? 'N' : UpperChar(static_cast<char>(key.code));
    const char taken = c == 'Y' || c == 'Q' ? c : 'N';
    TheScreen().Print(std::string(1, taken));
    if (taken == 'Q') return {PatchAnswer::kStop, ""};
    if (taken == 'N') return {};
    TheScreen().Locate(kEntryRow, 1);
    PatchAnswer answer{PatchAnswer::kReplace, ReadEditedLine(false)};
    // Fitted for the display only: the answer carries the text as typed. For a piece of 8
    // characters an entry of 5 is shown with 3 blanks after it.
    const std::string fitted = FitToLength(answer.text, piece.size());
    Color(TheScreen().Fore(), s.cMagenta);
    BlankRow(kEntryRow);
    BlankRow(kEntryRow + 1);
    Color(TheScreen().Fore(), s.cWhite);
    PrintAt(kEntryRow, 1, fitted);
    return answer;
  }

  // After a stop the row under the label stays blank and the notice appears instead of the piece.
  void Written(std::string_view piece, bool stopped) override {
    ShellState& s = Shell();
    BlankRow(kLastShownRow);
    PrintAt(kLastShownRow, 9, "LAST ASCII-TEXT shown :");
    BlankRow(kLastShownRow + 1);
    if (stopped) {
      Color(s.warnFore, s.warnBack);
      BlankRow(kStoppedRow);
      PrintAt(kStoppedRow, 30, "USER has STOPPED Input!");
    } else {
      Color(s.cWhite, s.cBlack);
      PrintAt(kLastShownRow + 1, 1, piece);
    }
    QuestionColors();
  }

 private:
  static void QuestionColors() { Color(Shell().cBlue, Shell().cWhite); }
};

}  // namespace

void EqualLengthReplace() {
  PrintLineAt(13, "ANY TEXT in ANY FILE of minimal LENGTH of 3 CHARACTERS");
  PrintLineAt(18, "may be REPLACED with ANY TEXT of EQUAL LENGTH.");
  PrintLineAt(4, "ALL CHARACTERS A-z, ÄÖÜäöüß, 0-9, SPACE and BRACKETS will be presented."_cp);
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return;
  AskCopyName();
  if (s.copyName.empty()) return;
  const int statusRow = TheScreen().Row();
  // Declining leaves before the copy is opened for output, so no file is created or overwritten.
  if (AskYesNo(2) != 1) {
    PressAnyKey(":");
    return;
  }
  HideCursor();
  ShowHandling(statusRow);
  CloseAllFiles();
  const auto source = OpenInput(s.sourceName, kCleanupChunk);
  const auto copy = OpenOutput(s.copyName, kCleanupChunk);
  ScreenPresenter presenter;
  LineStatus status(statusRow, "> : LINE #", "PROCESSING <");
  RunEqualLengthReplace(*source, *copy, presenter, status.Callback());
  // Closed before the message, so that an error raised here passes out without a copy being
  // announced.
  copy->Close();
  Color(s.textFore, s.textBack);
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "COPY <" + s.copyName + "> created!");
  CloseAllFiles();
  // Clears the rows of the questions and pieces; row 15 is left out, so a notice that the user
  // stopped stays readable.
  for (int row = 16; row <= 24; ++row) BlankRow(row);
  RisingTone();
  PressAnyKey("*");
}

}  // namespace qv
