#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "line_tools/byte_scan.h"
#include "line_tools/line_dialogs.h"
#include "line_tools/line_manipulations.h"
#include "platform/console.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr std::string_view kDeletedFile = "DELETE.ASC";

// The menu lines of the keys 1 to 7, on the rows 8, 10, ... 20.
constexpr const char* kMenu[] = {
    "REMOVE all SPACES [± CODE < 32] at START and END of LINE .......  1",
    "COPY PART of LINE ± PASTE it to NEW POSITION in LINE or any FILE  2",
    "CUT PART of LINE and COPY DELETED TEXT to \"DELETE.ASC\" .........  3",
    "INSERT TEXT or MARKER at certain POSITION in each LINE .........  4",
    "COMPLEX LINE MANIPULATIONS: <TAB> <SPACE> <MARK> <LENGTH>,  etc.  5",
    "TABLE TOOLS: ADD missing END-of-FIELD MARKERS and BUILD a TABLE   6",
    "CANCEL Procedure and RETURN to MAIN MENU .......................  7",
};

using LineDialogueFn = LineDialogue (*)();

// The dialogues of the choices 1 to 5, by key.
constexpr std::pair<char, LineDialogueFn> kLineDialogues[] = {
    {'1', AskTrim}, {'2', AskCopyPart}, {'3', AskCut}, {'4', AskInsert}, {'5', AskComplexEdit},
};

void DrawMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBright + s.cBrown, s.cBlack);
  screen.Clear();
  PrintAt(4, 29, "  LINE MANIPULATIONS   ");
  DrawCenteredBox(3, 5, 76);
  Color(s.cBrightWhite, s.cBlack);
  for (std::size_t i = 0; i < std::size(kMenu); ++i) {
    PrintAt(8 + 2 * static_cast<int>(i), 7, Cp(kMenu[i]));
  }
  Color(s.cBright + s.cMagenta, s.cBlack);
  PrintAt(22, 57, "ENTER 1 - 7  :  ");
  DrawCenteredBox(1, 24, 80);
  screen.Locate(22, 73);
  screen.ShowCursor(true);
}

// The menu key, upper-cased and echoed.
char ReadChoice() {
  const Key key = ReadKey();
  const char choice = key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
  Color(Shell().cBrightWhite, TheScreen().Back());
  if (choice != '\0') PrintAt(22, 73, std::string(1, choice));
  return choice;
}

void DrawDialogueScreen() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  DrawCenteredBox(1, 3, 80);
  screen.Locate(2, 1);
  screen.ShowCursor(true);
}

void ShowCancelled() {
  FallingTone();
  PressAnyKey(":");
}

// What the line loop needs besides the edit.
struct FrameFiles {
  bool paste = false;
  bool deleted = false;
};

FrameFiles FilesFor(const LineEdit& edit) {
  FrameFiles files;
  if (const auto* copy = std::get_if<CopyOptions>(&edit)) {
    files.paste = copy->paste == PasteKind::kIntoFile;
  }
  files.deleted = std::holds_alternative<CutOptions>(edit);
  return files;
}

// "ALRIGHT to PROCEED": 0 back to the menu, 1 go on, 2 quit.
int AskProceed() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.warnFore, s.warnBack);
  screen.NewLine();
  RisingTone();
  return AskAt(16, "ALRIGHT to PROCEED [>Q< to QUIT]", 2);
}

// Empties wordListName when the run ends, however it ends.
struct PasteNameSlot {
  ~PasteNameSlot() { Shell().wordListName.clear(); }
};

// The paste file, chosen before the source; false when none was chosen.
bool ChoosePasteFile() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.NewLine();
  PrintLineAt(16, "INPUT FILE NAME to PASTE into !");
  screen.NewLine();
  ChooseSourceFile();
  if (s.sourceName.empty()) {
    FallingTone();
    return false;
  }
  s.wordListName = ToUpper(s.sourceName);
  s.sourceName.clear();
  PrintAt(15, 14, "INPUT FILE NAME to COPY from !");
  return true;
}

// Source, copy and the confirmation; the status row, or 0 when the procedure ends.
int ChooseFiles() {
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) {
    FallingTone();
    return 0;
  }
  AskCopyName();
  if (s.copyName.empty()) return 0;
  const int statusRow = TheScreen().Row();
  if (AskYesNo(2) != 1) {
    ShowCancelled();
    return 0;
  }
  return statusRow;
}

void ShowHandled(int statusRow) {
  BlankRow(statusRow);
  HideCursor();
  PrintLineAt(9, "FILE <" + Shell().sourceName + "> handled!");
}

void ShowCreated() {
  PrintLineAt(9, "COPY <" + Shell().copyName + "> CREATED!");
  TheScreen().NewLine();
}

void ShowBlankStatus(int statusRow, std::string_view text) {
  BlankRow(statusRow);
  PrintAt(statusRow, 9, text);
}

void Finish() {
  CloseAllFiles();
  PressAnyKey("*");
}

// Opens the files in an order that lets the open-file registry refuse every overlap before
// anything is replaced: the readers first, then "DELETE.ASC", then the copy, which must not be
// "DELETE.ASC" either (both would write into one file).
void RunLineFiles(const LineEdit& edit, int statusRow) {
  ShellState& s = Shell();
  const FrameFiles files = FilesFor(edit);
  ShowBlankStatus(statusRow, "FILE <" + s.sourceName + "> is handled... ");
  const auto source = OpenInput(s.sourceName, kStreamBufferSize);
  std::unique_ptr<ByteReader> paste;
  if (files.paste) paste = OpenInput(s.wordListName);
  std::unique_ptr<ByteWriter> deleted;
  if (files.deleted) {
    deleted = OpenAppend(kDeletedFile);
    if (SameFile(s.copyName, kDeletedFile)) RaiseError(kErrFileAlreadyOpen);
  }
  const auto copy = OpenOutput(s.copyName, kStreamBufferSize);
  LineStatus status(statusRow, ">  : LINE #");
  RunLineManipulation(edit, {*source, *copy, paste.get(), deleted.get()}, status.Callback());
  ShowHandled(statusRow);
  if (paste) {
    PrintLineAt(9, "FILE <" + s.wordListName + "> handled, too!");
    paste->CloseNow();
  }
  if (deleted) {
    deleted->Close();
    TheScreen().NewLine();
    PrintLineAt(9, "DELETED PART in >DELETE.ASC<");
  }
  if (std::holds_alternative<ComplexEditOptions>(edit)) AskComplexEnd(*copy);
  copy->Close();
  ShowCreated();
  Finish();
}

void RunTableFiles(const TableToolsOptions& options, int statusRow) {
  ShellState& s = Shell();
  ShowBlankStatus(statusRow, "FILE <" + s.sourceName + "> is handled... ");
  // Open until the end, also through the table step, so that the open-file registry refuses a
  // table file that would replace the source.
  const auto source = OpenInput(s.sourceName, kStreamBufferSize);
  const auto copy = OpenOutput(s.copyName, kStreamBufferSize);
  LineStatus status(statusRow, ">  : LINE #");
  const TableMarksResult marks = RunTableMarks(options, *source, *copy, status.Callback());
  copy->Close();
  if (marks.stopped) {
    Screen& screen = TheScreen();
    screen.NewLine();
    PrintLineAt(12, "Bisher" + ListForm(marks.fieldsAtStop) + "FELDER gefunden!");
    PrintLineAt(20, "Min." + ListForm(options.minMarks) + "angegeben! - ABBRUCH");
    WaitKey();
    CloseAllFiles();
    return;
  }
  ShowHandled(statusRow);
  ShowCreated();
  AskTable(options, marks.layout, statusRow);
  Finish();
}

// One pass from the dialogue screen on; false when "N" at "ALRIGHT to PROCEED" asks for the
// menu again.
bool RunChoice(char choice) {
  ShellState& s = Shell();
  DrawDialogueScreen();
  LineDialogue dialogue;
  TableToolsOptions table;
  if (choice == '6') {
    dialogue.end = AskTableTools(table);
  } else {
    for (const auto& [key, ask] : kLineDialogues) {
      if (key == choice) dialogue = ask();
    }
  }
  if (dialogue.end == DialogueEnd::kSilent) return true;
  if (dialogue.end == DialogueEnd::kCancel) {
    Color(s.warnFore, s.warnBack);
    TheScreen().NewLine();
    ShowCancelled();
    return true;
  }
  const int proceed = AskProceed();
  if (proceed == 0) return false;
  if (proceed == 2) {
    ShowCancelled();
    return true;
  }
  Color(s.textFore, s.textBack);
  std::optional<PasteNameSlot> pasteName;
  if (FilesFor(dialogue.edit).paste) {
    pasteName.emplace();
    if (!ChoosePasteFile()) return true;
  }
  const int statusRow = ChooseFiles();
  if (statusRow == 0) return true;
  if (choice == '6') {
    RunTableFiles(table, statusRow);
  } else {
    RunLineFiles(dialogue.edit, statusRow);
  }
  return true;
}

}  // namespace

void LineManipulations() {
  for (;;) {
    DrawMenu();
    const char choice = ReadChoice();
    if (choice == '7') return;
    if (choice < '1' || choice > '6') {
      FallingTone();
      continue;
    }
    if (RunChoice(choice)) return;
  }
}

}  // namespace qv
