/*
 * Asks the user for the settings of the trim, copy, cut and insert edits and hands them back as a
 * LineDialogue. Each of these dialogues fills an options struct, puts the answers into the ranges
 * and order that the edit functions require, and returns it with kGoOn, or ends early with a
 * cancelled or silent result. Most prompts print on the cursor's current row, so a dialogue first
 * places the cursor and the order of its calls shapes the screen. No line is edited here.
 */
#include <algorithm>
#include <string>
#include <utility>

#include "line_tools/line_dialogs.h"
#include "line_tools/line_edits.h"
#include "platform/console.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kMaxPosition = 9999;

void Title(int col, std::string_view title) { PrintAt(2, col, title); }

LineDialogue Cancelled() { return {DialogueEnd::kCancel, {}}; }

// A column number of 1 to 9999: 0 (or nothing) cancels, more than 9999 becomes 9999.
bool ReadColumn(int col, std::string_view prompt, int& value) {
  // Only the upper side is limited here; zero and negative numbers remain and make the result
  // false.
  value = std::min(ReadAt(col, prompt), kMaxPosition);
  return value > 0;
}

// The move within the line: its column, or false after "FORBIDDEN ZONE for PASTE".
bool AskMove(CopyOptions& o) {
  PrintLineAt(8, "COPIED PART will be MOVED in the SAME FILE.");
  std::string prompt = "ENTER LINE POSITION for PASTING (";
  // With a part that starts in column 1 there is no column before it, so only the range after the
  // part is offered.
  if (o.start >= 2) prompt += "1-" + std::to_string(o.start - 1) + " or ";
  prompt += std::to_string(o.end + 1) + "-10000): ";
  int q = ReadAt(7, prompt);
  // 10000 is allowed because a part ending in column 9999 can still be moved right behind itself.
  if (q > 10000 || q < 1) q = 0;
  if (q == 0) {
    // No valid column drops the move but not the job: the result is true, and the copied part
    // alone is written.
    o.paste = PasteKind::kNone;
    return true;
  }
  // CopyLinePart handles only targets outside the part. For columns 5 to 8 the targets 5, 6, 7 and
  // 8 are refused, while 9 leaves the part where it is.
  if (q >= o.start && q <= o.end) {
    HideCursor();
    PrintLineAt(12, "FORBIDDEN ZONE for PASTE");
    return false;
  }
  o.paste = PasteKind::kMove;
  o.moveTo = q;
  if (q > o.end) {
    // Asked only for a target after the part, since moveFill plays no role when moving towards the
    // line start.
    o.moveFill = AskAt(8, "If LINE < than" + ListForm(q) + " SIGNS, fill up with SPACES", 1) == 1;
  }
  return true;
}

bool AskPaste(CopyOptions& o) {
  if (AskAt(6, "PASTE COPIED PART", 0) != 1) return true;
  if (AskAt(7, "PASTE it into another FILE", 0) != 1) return AskMove(o);
  o.paste = PasteKind::kIntoFile;
  // The position becomes the number of characters kept before the copy: position 5 gives offset 4.
  const int offset = ReadAt(8, "WHERE?  ENTER LINE POSITION 1-9999 : ") - 1;
  // An offset outside the range falls back to 0, which puts the copy at the start of the paste
  // line instead of cancelling.
  o.pasteOffset = offset < 1 || offset > kMaxPosition ? 0 : offset;
  PrintLineAt(8,
              "LINE will be filled with SPACES, if SHORTER than >" + ListForm(o.pasteOffset) + "<");
  return true;
}

LineDialogue AskCutMark(CutOptions& o) {
  Screen& screen = TheScreen();
  if (o.kind == CutKind::kToMark) {
    PrintLineAt(5, "To REMOVE LINE NUMBERS added by <QUAR-VELO> ENTER CODE 167 for >MARK<");
    screen.NewLine();
  }
  PrintLineAt(9, "If NO MARK found in LINE --> NO CHANGES in LINE!");
  const int code = ReadAt(13, "ENTER CODE of MARK  [<0> to QUIT]  (1-255) : ");
  // A code outside 1 to 255 ends the procedure without the cancelled message, unlike the other cut
  // dialogues. It also keeps 0 from becoming a mark.
  if (code < 1 || code > 255) return {DialogueEnd::kSilent, {}};
  o.mark = static_cast<char>(code);
  screen.NewLine();
  const char* from = o.kind == CutKind::kToMark ? "START of LINE" : ">MARK<";
  PrintLineAt(17,
              std::string("DELETING from ") + from + " to >MARK< [CODE >" + ListForm(code) + "<]");
  return {DialogueEnd::kGoOn, o};
}

LineDialogue AskCutColumns(CutOptions& o) {
  if (!ReadColumn(8, "START CUTTING at LINE POSITION (1-9999) : ", o.from)) return Cancelled();
  if (!ReadColumn(15, "CUT up to LINE POSITION (1-9999) : ", o.to)) return Cancelled();
  // Column numbers may be typed in either order: 10 and 5 become 5 to 10, reported as 6 signs.
  // CutLine needs from <= to.
  if (o.to < o.from) std::swap(o.from, o.to);
  TheScreen().NewLine();
  PrintLineAt(8, "In every LINE" + ListForm(o.to - o.from + 1) +
                     "SIGNS are CUT starting at POSITION" + ListForm(o.from));
  return {DialogueEnd::kGoOn, o};
}

LineDialogue AskCutAtEnd(CutOptions& o) {
  // Despite the range in the prompt, 0 cancels here, because ReadColumn accepts only positive
  // values.
  if (!ReadColumn(8, "Number of SIGNS to be CUT at END of LINE (0-9999): ", o.count)) {
    return Cancelled();
  }
  PrintLineAt(12, "At END of LINE" + ListForm(o.count) + "SIGN(s) are CUT.");
  PrintLineAt(12, "If Line is SHORTER than" + ListForm(o.count) + "SIGNS Line will be EMPTY!");
  return {DialogueEnd::kGoOn, o};
}

void DrawCutChoices() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  Color(s.warnFore, s.warnBack);
  for (int row = 2; row <= 10; ++row) Blanks(row, 4, 72);
  PrintAt(24, 18, " DELETED PART will be COPIED to <DELETE.ASC> ! ");
  constexpr std::pair<int, const char*> kLines[] = {
      {3, "DELETE LINE from POSITION 1 up to a specified >MARK< ...... 1"},
      {5, "DELETE between >MARK< and >MARK< in each LINE ............. 2"},
      {8, "DELETE from LINE POSITION (x) up to LINE POSITION (y) ..... 3"},
      {9, "DELETE a CERTAIN NUMBER of SIGNS at END of LINE ........... 4"},
  };
  for (const auto& [row, text] : kLines) PrintAt(row, 10, text);
  PrintAt(4, 16, "NO MARK in LINE --> NO ACTION!");
  PrintAt(6, 16, "NO MARK in LINE   --> NO DELETING");
  PrintAt(7, 16, "MARK present ONCE --> DELETE from MARK to END of LINE");
  // Restores the normal colours, as the prompts that follow print in whatever colours are current.
  Color(s.textFore, s.textBack);
}

}  // namespace

int ReadAt(int col, std::string_view prompt) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  return ReadNumber(prompt);
}

std::string ReadTextAt(int col, std::string_view prompt) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.Print(prompt);
  Color(s.warnFore, s.warnBack);
  std::string text = ReadEditedLine(false);
  Color(s.textFore, s.textBack);
  // The closing "<" makes blanks at the end of the typed text visible.
  screen.PrintLine("<");
  screen.NewLine();
  return text;
}

int Clamp(int value, int low, int high) {
  // Requires low <= high.
  return value < low ? low : (value > high ? high : value);
}

LineDialogue AskTrim() {
  Title(18, "REMOVE all SPACES at START and END of LINE!");
  TheScreen().Locate(5, 1);
  TrimOptions o;
  o.replaceTab = AskAt(6, "REPLACE <TAB> with <SPACE>", 1) == 1;
  // Only meaningful while TABs are kept; once replaced by blanks they are stripped with the other
  // blanks.
  if (!o.replaceTab) o.deleteTabEnds = AskAt(6, "DELETE <TAB> at START and END of LINE", 1) == 1;
  o.replace255 = AskAt(6, "REPLACE CODE >255< with <SPACE>", 1) == 1;
  o.eliminateControls = AskAt(6, "ELIMINATE all CODES < 32", 1) == 1;
  // With TABs not replaced, eliminating the codes below 32 drops them throughout the line, so
  // stripping them at the ends has nothing left to do. This must follow the last question, which
  // may overrule the earlier answer.
  if (o.eliminateControls) o.deleteTabEnds = false;
  TheScreen().NewLine();
  return {DialogueEnd::kGoOn, o};
}

LineDialogue AskCopyPart() {
  Title(25, "COPY + PASTE a CERTAIN PART of LINE");
  TheScreen().Locate(5, 1);
  CopyOptions o;
  if (!ReadColumn(6, "START COPY at LINE POSITION  (1-9999) : ", o.start)) return Cancelled();
  if (!ReadColumn(9, "up to what LINE POSITION  (1-9999) : ", o.end)) return Cancelled();
  // Puts the columns in order before the messages and AskMove use them, and CopyLinePart needs
  // start <= end.
  if (o.end < o.start) std::swap(o.start, o.end);
  PrintLineAt(9, "In each LINE" + ListForm(o.end - o.start + 1) +
                     "SIGNS are copied: STARTING Position" + ListForm(o.start));
  TheScreen().NewLine();
  o.fill =
      AskAt(6, "Fill in MISSING SIGNS up to Position" + ListForm(o.end) + "with SPACES", 1) == 1;
  TheScreen().NewLine();
  if (!AskPaste(o)) return Cancelled();
  return {DialogueEnd::kGoOn, o};
}

LineDialogue AskCut() {
  DrawCutChoices();
  PrintAt(12, 42, "CHOICE 1-4  [>0< to QUIT] : ");
  const Key key = ReadKey();
  // Any key other than a digit counts as 0 and so cancels, just as 5 to 9 do.
  const int choice = !key.extended && key.code >= '0' && key.code <= '9' ? key.code - '0' : 0;
  if (choice < 1 || choice > 4) return Cancelled();
  PrintAt(22, 20, ListForm(choice) + ": DELETE a certain RANGE in EACH LINE");
  BlankRow(12);
  // The cut dialogues print from the current row, so the cursor has to stand below the choices
  // first.
  TheScreen().Locate(13, 1);
  CutOptions o;
  // The digits 1 to 4 are the values of CutKind; a change in the enum's order must be matched in
  // the choice lines and here.
  o.kind = static_cast<CutKind>(choice);
  switch (o.kind) {
    case CutKind::kToMark:
    case CutKind::kBetweenMarks:
      return AskCutMark(o);
    case CutKind::kColumns:
      return AskCutColumns(o);
    case CutKind::kAtEnd:
      return AskCutAtEnd(o);
  }
  return Cancelled();
}

LineDialogue AskInsert() {
  Title(16, "INSERT a TEXT or MARKER at a certain LINE POSITION");
  TheScreen().Locate(6, 1);
  InsertOptions o;
  o.text = ReadTextAt(6, "INPUT INSERT >");
  if (o.text.empty()) return Cancelled();
  PrintLineAt(6, "Position 1 is START of LINE - Position 9999 means END of LINE");
  TheScreen().NewLine();
  // Zero and negative input becomes 1 and 12000 becomes 9999, so the two equality tests below
  // catch both line ends.
  o.position = Clamp(ReadAt(16, "ENTER POSITION for INSERT (1-9999) : "), 1, kMaxPosition);
  if (o.position == 1 || o.position == kLineEndPosition) {
    o.alsoEmpty = AskAt(6, "Also INSERT STRING, if LINE is EMPTY", 0) == 1;
  } else {
    const std::string shorter = ListForm(o.position);
    o.addSpaces = AskAt(6, "ADD SPACES to LINE if LINE is SHORTER than" + shorter, 0) == 1;
    // Asked only if padding was declined. With both declined, InsertIntoLine appends the text
    // directly to a short line.
    if (!o.addSpaces) o.noInsert = AskAt(6, "NO INSERT, if LINE is SHORTER than" + shorter, 0) == 1;
  }
  return {DialogueEnd::kGoOn, o};
}

}  // namespace qv
