/*
 * Runs the two dialogs that fill the shared file slots, first the source and then the copy.
 * ChooseSourceFile joins the path and name of the open dialog into sourceName; AskCopyName then
 * loops over typing, CheckFileName and a question until the copy's name is accepted, cancelled or
 * refused. Results travel through the shell state, and an empty sourceName or copyName is the sign
 * of a cancelled choice. The source has to be chosen first, because the copy dialog shows it and
 * compares the new name with it.
 */
#include "shell/file_naming.h"

#include <algorithm>

#include "platform/console.h"
#include "platform/file_open_dialog.h"
#include "platform/files.h"
#include "platform/streams.h"
#include "platform/text_case.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

std::string Normalized(std::string_view name) { return std::string(TrimBlanks(ToUpper(name))); }

// The upper-case form of a source name, unless that form leads to another file (two names that
// differ only in case); then the name as the dialog gave it.
std::string SlotName(std::string_view name) {
  // If both data.txt and DATA.TXT exist as separate files, upper-casing would open the wrong one,
  // so data.txt stays as given. If one of them is missing, or both lead to the same file, the
  // upper-case form is used.
  const std::string upper = Normalized(name);
  if (upper.empty() || upper == name) return upper;
  const bool twoFiles = FileExists(name) && FileExists(upper) && !SameFile(name, upper);
  return twoFiles ? std::string(TrimBlanks(name)) : upper;
}

bool EndsWithAny(const std::string& text, std::string_view chars) {
  return !text.empty() && chars.find(text.back()) != std::string_view::npos;
}

std::string RemoveChars(std::string_view text, std::string_view chars) {
  std::string out;
  for (const char c : text) {
    if (chars.find(c) == std::string_view::npos) out.push_back(c);
  }
  return out;
}

// A name line of the file dialogs: a bar of blanks in background `back`, then label, the name
// highlighted, and tail.
struct NameBar {
  int row;
  int back;
  int firstCol;
  int width;
  int textCol;
};

// Blanks the whole bar first so that a longer name from an earlier drawing leaves no rest. Label
// and tail follow the cursor around the name, and white on blue stays in force afterwards, so
// callers set their own colours again.
void ShowNameBar(const NameBar& bar, std::string_view label, std::string_view name,
                 std::string_view tail) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.SetBack(bar.back);
  Blanks(bar.row, bar.firstCol, bar.width);
  Color(s.cWhite, s.cBlue);
  PrintAt(bar.row, bar.textCol, label);
  Color(s.cBlue, s.cWhite);
  screen.Print(name);
  Color(s.cWhite, s.cBlue);
  screen.Print(tail);
}

// On a monochrome palette cRed and cMagenta are 7, the same as cWhite, and white text on them
// would vanish; such a background becomes black. On a colour palette cMagenta is 5 and passes
// unchanged.
int MonoBlackOr(int colour, int monoValue) { return colour == monoValue ? Shell().cBlack : colour; }

// Joins the dialog's path and file name by the rules of the source-file choice.
std::string JoinSourceName(std::string path, std::string name) {
  std::string separator;
  if (path.size() > 2) {
    if (path.back() == ':') name.clear();
    if (path.back() != '\\') separator = "\\";
  } else if (path.size() == 2) {
    if (path == "\\:" || path == ":\\") name.clear();
    separator = "\\";
  } else if (path.size() == 1) {
    if (path == ":") {
      path.clear();
    } else if (path != "\\") {
      separator = "\\";
    }
  }
  // Without a name the path is dropped too, so a cancelled dialog yields an empty result even when
  // it reports a path.
  std::string full = name.empty() ? std::string() : path + separator + name;
  if (full == "\\") full.clear();
  return full;
}

}  // namespace

// Works in a fixed order: forbidden characters, colons, extension, repeated backslashes, then the
// length limit. For example c:\longfilename.text becomes C:\LONGFILE.TEX. The result is read from
// copyName; name is only the working text and gets no extension when it is refused.
void CheckFileName(std::string& name, std::string_view drives) {
  ShellState& s = Shell();
  name = RemoveChars(ToUpper(name), ";, *?<>|+'`\"");
  // Only a colon right behind an accepted drive letter in first position stays.
  std::string kept;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const bool driveColon =
        i == 1 && drives.find(name[0]) != std::string_view::npos && !name.empty();
    if (name[i] != ':' || driveColon) kept.push_back(name[i]);
  }
  name = kept;
  std::string extension;
  // The first dot ends the name and everything behind it feeds the extension: A.B.TXT gives BTXT,
  // cut to BTX. The extension has to be split off before the length limit, or it would count
  // towards the 8 characters.
  if (const auto dot = name.find('.'); dot != std::string::npos) {
    extension = RemoveChars(name.substr(dot + 1), ";,\\. *?<>|+':`\"").substr(0, 3);
    name.erase(dot);
  }
  name = RemoveChars(name, ".");
  std::string slashes;
  for (std::size_t i = 0; i < name.size(); ++i) {
    // Keeps the first backslash of a run and drops the rest, comparing with the text before the
    // change, so three in a row also shrink to one.
    if (name[i] != '\\' || i == 0 || name[i - 1] != '\\') slashes.push_back(name[i]);
  }
  name = slashes;
  // p is the index behind the last backslash or colon, or 0 without one, so the limit of 8 applies
  // to the last part and leaves drive and directories at full length.
  const auto last = name.find_last_of("\\:");
  const std::size_t p = last == std::string::npos ? 0 : last + 1;
  if (name.size() > p + 8) name.resize(p + 8);
  // A name that is empty or ends in a separator names no file and is refused by emptying copyName.
  if (name.empty() || EndsWithAny(name, ":\\") || name == ".") {
    s.copyName.clear();
  } else {
    if (extension.empty()) extension = "ASC";
    name += "." + extension;
    s.copyName = Normalized(name);
  }
  s.sourceName = SlotName(s.sourceName);
}

void ChooseSourceFile() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  if (s.copyName == "KOPIE.ASC") s.copyName.clear();
  screen.NewLine();
  const int count = (s.copyName.empty() ? 0 : 1) + (s.sourceName.empty() ? 0 : 1);
  // The bars stand on rows 23 and 24, so text that reaches too far down is moved up first. With
  // both names and the cursor on row 21, 21 + 2 exceeds 22 and three line ends follow; from row 20
  // none are needed.
  if (screen.Row() + count > 22) {
    for (int i = 0; i < count + 1; ++i) {
      screen.Locate(24, 80);
      screen.NewLine();
    }
  }
  if (!s.copyName.empty()) {
    Color(s.cWhite, MonoBlackOr(s.cMagenta, 7));
    ShowNameBar({23, MonoBlackOr(s.cMagenta, 7), 1, 80, 7}, "  FILE NAME of last COPY  <",
                s.copyName, ">  ");
  }
  // Saved before the dialog replaces sourceName, so the previous source is still known after a new
  // choice or a cancel.
  s.lastSourceName = s.sourceName;
  if (!s.sourceName.empty()) {
    Color(s.cWhite, MonoBlackOr(s.cRed, 7));
    ShowNameBar({24, MonoBlackOr(s.cRed, 7), 1, 80, 11}, "  Last ORIGINAL FILE  <", s.sourceName,
                ">  ");
  }
  HideCursor();
  Color(s.cBright + s.cBrown, s.cBlack);
  PrintAt(25, 1,
          "        CHOOSE the FILE for PROCESSING !         Continue with any KEY !        ");
  WaitKey();
  Color(s.cBlack, s.cWhite);
  Blanks(25, 1, 80);
  if (!LoadFileDialogs()) {
    screen.NewLine();
    PrintAt(screen.Row(), 11, " A serious ERROR has occurred **** Processing CANCELLED ! ");
    screen.NewLine();
    CloseAllFiles();
    WaitKey();
    return;
  }
  const FileOpenResult chosen = FileOpen(0, 7);
  const std::string name =
      chosen.cancelled ? std::string() : std::string(TrimBlanks(chosen.fileName));
  const std::string full = SlotName(JoinSourceName(Normalized(chosen.pathName), name));
  s.sourceName = full;
  ProtectSource(full);
  UnloadFileDialogs();
  Color(s.warnFore, s.warnBack);
  DrawCenteredBox(2, 23, 78);
  Color(s.textFore, s.textBack);
  for (int row = 3; row <= 22; ++row) Blanks(row, 3, 76);
  // 23 is the length of the fixed text around the name, "FILE for PROCESSING: <" and ">"; a name
  // of 17 characters makes 40 in all and starts at column 20.
  const int col = CenteredColumn(full.size() + 23);
  HideCursor();
  screen.Locate(4, col);
  screen.PrintLine("FILE for PROCESSING: <" + full + ">");
  if (full.empty()) FallingTone();
}

namespace {

// What the copy dialog remembers from one pass to the next. typed is the full normalised input and
// goes to the check; toCheck is the form shown to the user and may be cut. lastCopy keeps the copy
// name from before the dialog, since copyName is overwritten by the first check.
struct CopyDialogState {
  int pass = 0;
  std::string typed;
  std::string toCheck;
  std::string lastCopy;
  bool haveLastCopy = false;
  bool haveCorrected = false;
};

void DrawCopyNamePass(CopyDialogState& d) {
  ShellState& s = Shell();
  DrawCenteredBox(1, 24, 80);
  Color(s.cBrightWhite, MonoBlackOr(s.cMagenta, 7));
  PrintAt(3, 26, " FILE NAME requested for OUTPUT ");
  Color(s.cBrightWhite, s.cCyan);
  DrawFrameDivider(5);
  if (!s.sourceName.empty()) {
    ShowNameBar({23, s.cRed, 2, 78, 10}, "   ORIGINAL FILE NAME  <", s.sourceName, ">   ");
  }
  // Only in the first pass does copyName still hold the previous copy; later it holds the
  // corrected input. The bar on row 22 needs no second drawing, because the blanking of rows 6 to
  // 18 does not reach it.
  if (d.pass == 1 && !s.copyName.empty()) {
    d.lastCopy = s.copyName;
    d.haveLastCopy = true;
    ShowNameBar({22, s.cGreen, 2, 78, 10}, "    Name of LAST COPY  <", s.copyName, ">    ");
  }
  if (d.haveCorrected) {
    ShowNameBar({20, s.cMagenta, 2, 78, 10}, "  Last CORRECTED Name  <", s.copyName, ">  ");
  }
  Color(s.cBrightWhite, s.cCyan);
  for (int row = 6; row <= 18; ++row) Blanks(row, 2, 78);
  PrintAt(8, 15, "ENTER a valid DOS FILE NAME for the NEW COPY");
  PrintAt(9, 11, "including DRIVE:\\PATH\\DIRECTORY e.g. >C:\\DATA\\NEWCOPY.TXT<");
  PrintAt(11, 11, "New File will REPLACE preexisting File with SAME File NAME");
  Color(s.cBright + s.cBrown, s.cBlack);
  PrintAt(14, 8, "    ****  <ENTER> without FILE NAME will CANCEL PROCEDURE  ****    ");
}

void ReadTypedCopyName(CopyDialogState& d) {
  ShellState& s = Shell();
  Color(s.cBrightWhite, s.cCyan);
  PrintAt(16, 10, "FILE NAME of NEW COPY  >");
  // Normalised and turned to backslashes before the check, which recognises no other separator
  // when it looks for the last part of the path.
  d.typed = Normalized(ReadEditedLine(true));
  // A Linux user may type "/" as the separator; inside the program names keep the DOS form.
  std::replace(d.typed.begin(), d.typed.end(), '/', '\\');
  Blanks(16, 34, 45);
  PrintAt(16, 34, d.typed + "<");
  d.toCheck = d.typed;
  // Long input may have run over the frame and the rows below, so rows 16 to 19 are blanked and
  // their sides drawn again. The prompt fills columns 10 to 33; 43 characters then end at column
  // 76 and the closing mark at 77, inside the frame. The cut affects the display, not the name
  // that is checked.
  if (d.typed.size() > 34) {
    d.toCheck = d.typed.substr(0, 43);
    for (int row = 16; row <= 19; ++row) {
      Blanks(row, 1, 80);
      PrintAt(row, 1, "║"_cp);
      PrintAt(row, 80, "║"_cp);
    }
    PrintAt(16, 10, "FILE NAME for checking >" + d.toCheck + "<");
  }
}

// Announces the refusal and waits; there is no new attempt, and AskCopyName returns with copyName
// empty, which its callers take as a cancel.
void RefuseCopyName() {
  ShellState& s = Shell();
  Blanks(17, 2, 78);
  Color(s.cBright + s.cBrown, s.cBlack);
  HideCursor();
  PrintAt(17, 25, " FILE NAME not accepted by DOS ");
  Color(s.cBrightWhite, s.cCyan);
  Blanks(14, 2, 78);
  Color(s.cBright + s.cBrown, s.cRed);
  PrintAt(14, 23, "  ******  PRESS any KEY  ******  ");
  FallingTone();
  FallingTone();
  WaitKey();
}

void ShowCorrectedName(const CopyDialogState& d) {
  ShellState& s = Shell();
  Blanks(16, 2, 78);
  // Behind the label the name starts at column 34, so 40 characters end at column 73. A longer one
  // is printed without the label from column 3 to gain room.
  if (s.copyName.size() > 40) {
    PrintAt(16, 3, s.copyName);
  } else {
    PrintAt(16, 12, "CORRECTED FILE NAME  <");
    Color(s.cBrightWhite, s.cBlack);
    TheScreen().Print(s.copyName);
    Color(s.cBrightWhite, s.cCyan);
    TheScreen().Print(">");
  }
  Blanks(14, 2, 78);
  if (!d.toCheck.empty()) {
    ShowNameBar({21, s.cBrown, 2, 78, 10}, "  Last INPUT for COPY  <", d.toCheck, ">  ");
  }
}

// The names are equal when they are written alike or lead to the same existing file.
bool SameAsSource(const std::string& copyName) {
  const ShellState& s = Shell();
  return s.sourceName == copyName || (!s.sourceName.empty() && SameFile(s.sourceName, copyName));
}

// The question after a checked name; returns the key taken (upper case; "R" repeats).
char AskAcceptance(CopyDialogState& d) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBright + s.cBrown, s.cBlack);
  screen.ShowCursor(true);
  screen.Locate(14, 10);
  if (!SameAsSource(s.copyName)) {
    screen.Print(" Push >Q< to QUIT * >R< to REPEAT * Any other KEY to ACCEPT  ");
    const Key key = ReadKey();
    d.haveCorrected = true;
    // An extended key becomes 0, which is neither Q nor R and therefore accepts the name.
    return key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
  }
  Color(s.cRed + s.cBlink + s.cBright, s.cBlack);
  HideCursor();
  screen.Print("     EQUAL FILE NAMES for ORIGINAL and COPY not ALLOWED!     ");
  // The copy would overwrite its own source, so the name is emptied and R is returned whatever key
  // was pressed, which sends AskCopyName into another pass.
  s.copyName.clear();
  FallingTone();
  WaitKey();
  return 'R';
}

void ShowControlCenter(const CopyDialogState& d) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  DrawControlHead(24, " CONTROL CENTER for FILE OPERATIONS ");
  // Lines for unknown names are left out without a gap because row advances per printed line. The
  // question below therefore has no fixed row, and callers read it from the cursor.
  int row = 7;
  auto line = [&](std::string_view label, const std::string& value) {
    screen.Locate(row++, 9);
    screen.PrintLine(std::string(label) + value + "<");
  };
  line("ORIGINAL File Name        >", s.sourceName);
  if (!s.wordListName.empty()) line("Name of WORD LIST FILE    >", s.wordListName);
  if (d.haveLastCopy) line("Name of last COPY         >", d.lastCopy);
  if (!d.toCheck.empty()) line("Last INPUT for File Name  >", d.toCheck);
  line("FILE NAME for PROCESSING  >", s.copyName);
  screen.NewLine();
  Color(s.warnFore, s.warnBack);
  PrintAt(screen.Row(), 9, "  Alright to Proceed ?  ");
  Color(s.textFore, s.textBack);
  PrintAt(screen.Row(), 40, "[>Q< to QUIT]");
  RisingTone();
}

}  // namespace

void AskCopyName() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.SetBack(s.cBlack);
  screen.Clear();
  Color(s.cBrightWhite, s.cCyan);
  FillRows(1, 24, ' ');
  CopyDialogState d;
  char key = 0;
  do {
    ++d.pass;
    DrawCopyNamePass(d);
    ReadTypedCopyName(d);
    // CheckFileName rewrites its argument, so it gets a copy and typed stays as entered.
    std::string name = d.typed;
    CheckFileName(name, kCopyDrives);
    if (EndsWithAny(s.copyName, ":\\")) s.copyName.clear();
    if (s.copyName.empty()) {
      RefuseCopyName();
      return;
    }
    ShowCorrectedName(d);
    key = AskAcceptance(d);
    Color(s.cBrightWhite, s.cCyan);
  } while (key == 'R');
  // Cyan on cyan makes the frame disappear into the background without clearing the inside.
  Color(s.cCyan, s.cCyan);
  DrawCenteredBox(1, 24, 80);
  Color(s.cBrightWhite, s.cCyan);
  if (key == 'Q') {
    Color(s.cBrightWhite, s.cBlack);
    HideCursor();
    PrintAt(14, 10, " ***** PROCEDURE CANCELLED ******  Continue with any Key ***** ");
    RisingTone();
    FallingTone();
    WaitKey();
    Color(s.cBrightWhite, s.cCyan);
    s.copyName.clear();
    return;
  }
  ShowControlCenter(d);
}

}  // namespace qv
