/*
 * Runs the dialogue from the menu key to the finished copy. The key either starts another
 * operation or picks a case choice, whose options are gathered question by question and passed
 * with two opened files to RunTextManipulations. The colours, both file names and the call mode
 * live in the shared Shell() state. The questions follow the screen's current row, so their order
 * also sets the layout and the row where progress appears later. A No to the last question leads
 * back to the menu; the other outcomes leave it.
 */
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/files.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "text_cleanup/check_brackets.h"
#include "text_cleanup/equal_length_replace.h"
#include "text_cleanup/limit_consecutive.h"
#include "text_cleanup/text_lines.h"
#include "text_cleanup/text_manipulations.h"

namespace qv {
namespace {

// RunTransformation writes its file messages to rows 22 and 23, so the line counter has to stay
// above them.
constexpr int kLastFreeStatusRow = 20;

// A std::string, as DrawMenu joins it with +. The length puts the digit in column 78 like the
// other menu lines: text from column 6 takes 32 characters, the dots fill columns 38 to 76, then a
// blank and the digit.
const std::string kDots(39, '.');

// The lines of the menu from row 9 on, each followed by an empty line; the first at column 6.
const std::string_view kMenuLines[] = {
    "- FIRST LETTER UPPER Case - other Characters LOWER Case ............... 3",
    "  CORRECT PUNCTUATION, UPPER/lower CASE, SPACES, and so on ................. 4",
    "  REDUCE consecutive CHARACTERS to a certain LIMIT ......................... 5",
    "  CHECK different Types of BRACKETS in ASCII TEXT FILES .................... 6",
    "  REMOVE unprintable CODE SIGNS in any FILE (Make PROGRAM Files READABLE) .. 7",
    "  REPLACE TEXT with SAME Number of DIFFERENT CHARACTERS (PATCH any FILE) ... 8",
};

// The title of each choice from "1" to "8".
const std::string_view kTitles[] = {
    "UPPER to lower Case",
    "Lower to UPPER CASE",
    "FIRST LETTER UPPER/others Lower Case",
    "CORRECT Punctuation",
    "LIMIT consecutive Characters",
    "CHECK BRACKETS",
    "MAKE BINARY FILES READABLE",
    "PATCH Program Files",
};

void DrawMenu() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  Color(s.warnFore, s.warnBack);
  FillRows(1, 22, ' ');
  PrintAt(3, 31, "TEXT MANIPULATIONS");
  DrawCenteredBox(2, 4, 36);
  PrintAt(6, 3, "Different Typs of UPPER/lower CASE Operations");
  PrintAt(7, 6, "- Transform UPPER to LOWER case " + kDots + " 1");
  PrintAt(8, 6, "- Transform LOWER to UPPER CASE " + kDots + " 2");
  // Six lines go to rows 9, 11 and so on to 19, which leaves row at 21 for the return line below.
  // Another entry in kMenuLines would push that line into the box drawn at row 22.
  int row = 9;
  for (const std::string_view line : kMenuLines) {
    PrintAt(row, row == 9 ? 6 : 1, line);
    row += 2;
  }
  PrintAt(row, 3,
          std::string(15, '*') + "  RETURN to MAIN MENU of <QUAR-VELO>  " + std::string(21, '*') +
              " 9");
  DrawCenteredBox(1, 22, 80);
  DrawFrameDivider(5);
}

// One key from "1" to "9"; another printable key is echoed and refused.
char ReadChoice() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  PrintAt(24, 31, "CHOICE   ( 1 - 9 ) : ");
  const int col = screen.Col();
  for (;;) {
    const Key key = ReadKey();
    // The extended flag is tested too, so that a special key whose code equals that of a digit is
    // not taken for a choice.
    if (!key.extended && key.code >= '1' && key.code <= '9') return static_cast<char>(key.code);
    if (!key.extended && key.code > 32)
      PrintAt(24, col, std::string(1, static_cast<char>(key.code)));
    // Back to the input column, so that the next key overwrites the refused one.
    screen.Locate(24, col);
    FallingTone();
  }
}

void DrawTitle(char choice) {
  ShellState& s = Shell();
  TheScreen().Clear();
  Color(s.warnFore, s.warnBack);
  for (int row = 2; row <= 6; ++row) Blanks(row, 2, 78);
  DrawCenteredBox(2, 6, 78);
  // Requires a choice from '1' to '8': '4' gives index 3, the punctuation title. '9' has no title
  // and must have returned before.
  PrintAt(4, 15, "TEXT MANIPULATIONS: " + std::string(kTitles[choice - '1']));
  Color(s.textFore, s.textBack);
  TheScreen().Locate(8, 1);
}

// A question from column 1 of the current row, default No.
bool AskNo(std::string_view question) { return AskAt(1, question, 0) == 1; }

// Asks what the chosen operation uses; options not asked about keep their default of false. The
// special characters come before the umlaut and accent questions, because the step tables look at
// those options only when specialCharacters is set. Punctuation gets just the two common
// questions, whose answers go to its fixer.
void AskCaseOptions(TextManipulationsOptions& o) {
  if (o.choice == CaseChoice::kLower) {
    o.keepFirstLetters = AskNo(" Do NOT CHANGE 1. LETTER of Words");
    if (!o.keepFirstLetters) PrintLineAt(1, "   ALL Characters will be changed to LOWER CASE!");
  }
  o.specialCharacters = AskNo(" Also handle SPECIAL CHARACTERS 128-155 (Ä,é,ü, etc.)"_cp);
  o.sharpS = AskNo(" Change DOUBLE-S >ß< to >ss< or >SS<"_cp);
  if (o.choice == CaseChoice::kFirstUpper) {
    o.moreWordStarts = AskNo(" 1. LETTER UPPER CASE after  /*,=()[]\\$%&!+;<>^_0-9#?");
    if (o.specialCharacters) {
      o.umlautsAsFirst = AskNo(" CHANGE <Ö>,<Ä>,<Ü> as FIRST LETTER to <Oe>,<Ae>,<Ue>"_cp);
      o.accentsAsFirst = AskNo(" CHANGE â,è,ô,ú,î,ÿ as FIRST LETTER to  A,E,O,U,I,Y"_cp);
      o.umlautPairs = AskNo(" CHANGE <ö>,<ä>,<Ü>  within WORDS to  <oe>,<ae>,<ue>"_cp);
    }
  }
  if (o.choice == CaseChoice::kUpper && o.specialCharacters) {
    o.umlautPairs = AskNo(" CHANGE  <ö>,<ä>,<Ü>, etc.  to  <OE>,<AE>,<UE> "_cp);
    o.accentsToCapitals = AskNo(" CHANGE  â,è,ô,ú,î,ÿ  to  A,E,O,U,I,Y"_cp);
  }
  if (o.choice == CaseChoice::kLower && o.specialCharacters) {
    // The same option as in the two branches above, worded for its effect here: with first letters
    // upper it acts inside words, in upper case it gives capitals.
    o.umlautPairs = AskNo(" CHANGE <ö>,<ä>,<Ü>, etc.  to  <oe>,<ae>,<ue>"_cp);
  }
}

// Asked for punctuation as well, since Manipulator::Change trims and indents before it looks at
// the choice.
void AskLineOptions(TextManipulationsOptions& o) {
  o.trimLines = AskNo(" REMOVE all SPACES at BEGINNING AND END of LINE");
  const int indent = ReadNumber(" ADD SPACES at BEGINNING of all LINES  [INPUT NUMBER 0 - 80] :  ");
  // 95 becomes 80 and -3 becomes 0. Change adds the indent to its output pointer and Room converts
  // it to an unsigned size, so a negative value must not get through.
  o.indent = std::clamp(indent, 0, 80);
  if (o.indent == 0) {
    PrintLineAt(12, "NO SPACES are ADDED to Lines!");
  } else {
    PrintLineAt(12, ListForm(o.indent) + "SPACES are ADDED at Beginning of LINES!");
  }
}

void AskPunctuationOptions(TextManipulationsOptions& o) {
  constexpr std::string_view kCorrections[] = {
      " The following CORRECTIONS are carried out in the new FILE COPY:",
      " a) SPACE before <.,;:!?)]> or after <([>    e.g.:   < ooo Text . And so on >",
      " b) MISSING SPACES after <.,;:?!)]>          e.g.:   < ooo Text.And so on >",
      " c) NO UPPER CASE after <.>                  e.g.:   < ooo Text. and so on >",
      " d) UPPER CASE within lower case Word        e.g.:   < ooo TeXT. And so on >",
      " e) More than 1 SPACE between Words          e.g.:   < ooo Text.  And so on >",
      " f) More than 1 consecutive Punctuation Sign e.g.:   < ooo Text,.;and so on >",
  };
  for (const std::string_view line : kCorrections) PrintLineAt(1, line);
  o.severalFullStops = AskNo("     ALLOW several consecutive FULL STOP Signs  < Text ..>");
}

// The option questions of choices 1 to 4; the last answer: 0 no, 1 yes, 2 quit.
int AskOptions(TextManipulationsOptions& o) {
  AskCaseOptions(o);
  AskLineOptions(o);
  if (o.choice == CaseChoice::kPunctuation) AskPunctuationOptions(o);
  PrintLineAt(1, "");
  // The default is 2, quit, unlike the No of the questions before.
  return AskAt(1, " Alright to PROCEED  [>Q< to QUIT]", 2);
}

// The status row moved up to row 20 at the most, the screen scrolled as far.
int ConfirmedStatusRow() {
  Screen& screen = TheScreen();
  // Taken before the question is asked, which may move the cursor.
  int statusRow = screen.Row();
  const int answer = AskYesNo(2);
  HideCursor();
  BlankRow(statusRow);
  if (statusRow > kLastFreeStatusRow) {
    for (int row = kLastFreeStatusRow; row <= statusRow; ++row) {
      PrintAt(24, 80, std::string(80, ' '));
      screen.NewLine();
    }
    statusRow = kLastFreeStatusRow;
  }
  // 0 can stand for a refusal because screen rows count from 1.
  return answer == 1 ? statusRow : 0;
}

void RunTransformation(const TextManipulationsOptions& options) {
  ShellState& s = Shell();
  ChooseSourceFile();
  // An empty name ends the operation before any file is opened; the same holds for the copy's name
  // below.
  if (s.sourceName.empty()) return;
  AskCopyName();
  if (s.copyName.empty()) return;
  const int statusRow = ConfirmedStatusRow();
  if (statusRow == 0) {
    PressAnyKey(":");
    return;
  }
  PrintAt(22, 9, "FILE <" + s.sourceName + "> will be handled ...");
  // The source is opened first: if that throws, the copy has not been touched.
  const auto source = OpenInput(s.sourceName, kCleanupChunk);
  const auto copy = OpenOutput(s.copyName, kCleanupChunk);
  PrintAt(23, 9, "FILE <" + s.copyName + "> will be created");
  CounterText counter("WORKING on LINE #", " ");
  const std::int64_t lines = RunTextManipulations(options, *source, *copy, [&](std::int64_t count) {
    TheScreen().ShowCursor(false);
    counter.Show(statusRow, 9, count);
    CheckEsc();
  });
  // Closed before the messages, so that CREATED appears only once Close has returned.
  copy->Close();
  CloseAllFiles();
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "A TOTAL of" + ListForm(lines) + "LINES have been PROCESSED.");
  BlankRow(22);
  PrintAt(22, 9, "FILE <" + s.sourceName + "> is UNCHANGED!");
  BlankRow(23);
  PrintAt(23, 9, "COPY <" + s.copyName + "> CREATED!");
  RisingTone();
  PressAnyKey("*");
}

// The operations of choices 5 to 8; false for the others.
bool RunOtherChoice(char choice) {
  switch (choice) {
    case '5':
      LimitConsecutive();
      return true;
    case '6':
      CheckBrackets();
      return true;
    case '7':
      // Only leaves a request; the removal runs after TextManipulations has returned to its
      // caller.
      Shell().callMode = CallMode::kRemoveUnprintablesNext;
      return true;
    case '8':
      EqualLengthReplace();
      return true;
    default:
      return false;
  }
}

}  // namespace

void TextManipulations() {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  for (;;) {
    DrawMenu();
    const char choice = ReadChoice();
    if (choice == '9') return;
    DrawTitle(choice);
    if (RunOtherChoice(choice)) return;
    // Made anew in each round, so that answers given before a No do not carry over.
    TextManipulationsOptions options;
    // Only '1' to '4' get here, matching the enum's values: '3' gives 3, kFirstUpper.
    options.choice = static_cast<CaseChoice>(choice - '0');
    const int answer = AskOptions(options);
    if (answer == 2) return;
    if (answer == 1) {
      RunTransformation(options);
      return;
    }
  }
}

}  // namespace qv
