/*
 * Asks the questions of the complex line edit and collects the answers as options for
 * EditComplexLine. The order of the questions matters, because the TAB questions depend on the
 * answers about leading and trailing blanks. Most numbers are forced into their range rather than
 * asked again, and the confirmations show the value in use. A second dialog asks what to add at
 * the end of the copy and passes the answers on for writing.
 */
#include <algorithm>
#include <optional>
#include <string>

#include "line_tools/complex_edit.h"
#include "line_tools/line_dialogs.h"
#include "line_tools/line_manipulations.h"
#include "platform/console.h"
#include "platform/text_case.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kQuestionCol = 5;
constexpr int kConfirmCol = 20;

bool Ask(std::string_view question, int mode) { return AskAt(kQuestionCol, question, mode) == 1; }

// A count of 0 to 80 characters, confirmed with its word.
int ReadCount(std::string_view prompt, std::string_view word) {
  // Typing 95 gives 80 and -3 gives 0; the confirmation shows the result.
  const int n = Clamp(ReadAt(kQuestionCol, prompt), 0, 80);
  PrintLineAt(kConfirmCol, std::string(word) + ListForm(n));
  return n;
}

void AskLeadingAndTrailing(ComplexEditOptions& o) {
  o.removeAllLeading = Ask("REMOVE all SPACES at START of LINE", 0);
  // A limit matters only if some leading blanks may stay; after a full removal EditComplexLine
  // would find none to count.
  if (!o.removeAllLeading) {
    o.leadingLimit = Clamp(
        ReadAt(kQuestionCol, "Maximum of SPACES to REMOVE at START of LINE   (0-80) : "), 0, 80);
    PrintLineAt(kConfirmCol, "REMOVE maximum" + ListForm(o.leadingLimit) + "SPACES.");
  }
  if (Ask("REMOVE all SPACES at END of LINE", 0)) {
    o.trailing = Ask("REMOVE <TAB> at END of LINE", 1) ? TrailingRemoval::kBlanksAndTabs
                                                       : TrailingRemoval::kBlanks;
  }
}

void AskTabs(ComplexEditOptions& o) {
  o.replaceTab = Ask("REPLACE all <TAB> [CODE 9] with <SPACE> [CODE 32]", 0);
  if (!o.replaceTab) {
    PrintLineAt(kConfirmCol, "<TAB> NOT transformed to SPACES !");
    return;
  }
  // 0 is a valid answer although the range shown starts at 1: with replaceTab set it deletes the
  // TABs.
  o.tabBlanks =
      Clamp(ReadAt(9, "NUMBER of SPACES to REPLACE one <TAB>  [<0> to DELETE] (1-80) : "), 0, 80);
  // Deleted TABs produce no blanks, so the questions about trimming such blanks are skipped.
  if (o.tabBlanks == 0) {
    PrintLineAt(kConfirmCol, "<TAB> will be ELIMINATED!");
    return;
  }
  PrintLineAt(kConfirmCol, "<TAB> is REPLACED with" + ListForm(o.tabBlanks) + "SPACE(s)!");
  // Leading blanks are removed before TABs are replaced, so a TAB at the start would bring blanks
  // back: with 4 blanks per TAB, a TAB and "A" become four blanks and "A". The question comes up
  // only if leading blanks were to go.
  if (o.removeAllLeading) {
    o.trimStartAfterTab = Ask("DELETE <TAB> transformed to SPACES at START of LINE", 0);
  }
  // With kBlanksAndTabs the TABs at the end are gone before the replacement, so this concerns
  // kBlanks alone.
  if (o.trailing == TrailingRemoval::kBlanks) {
    o.trimEndAfterTab = Ask("DELETE <TAB> transformed to SPACES at END of LINE", 0);
  }
}

void AskLengths(ComplexEditOptions& o) {
  o.cutStart = ReadCount("CUT SIGNS at START of LINE   [0 = NONE]  (0-80)  : ", "CUT");
  o.cutEnd = ReadCount("CUT SIGNS at END of LINE     [0 = NONE]  (0-80)  : ", "CUT");
  o.addStart = ReadCount("ADD SPACES at START of LINE  [0 = NONE]  (0-80)  : ", "ADD");
  o.addEnd = ReadCount("ADD SPACES at END of LINE    [0 = NONE]  (0-80)  : ", "ADD");
  if (Ask("CREATE MINIMUM LINE LENGTH by ADDING SPACES to END of LINE", 0)) {
    o.minLength = Clamp(ReadAt(8, "INPUT MINIMUM LINE LENTH (0-9999): "), 0, 9999);
    PrintLineAt(kConfirmCol, "MINIMUM is" + ListForm(o.minLength));
  }
  if (Ask("OUTPUT Line ONLY if it has a certain LENGTH", 0)) {
    Screen& screen = TheScreen();
    o.lengthRange = true;
    o.rangeMin = Clamp(ReadAt(7, "MINIMUM for OUTPUT (1-9999)   : "), 1, 32000);
    screen.Locate(screen.Row(), 7);
    screen.Print("MAXIMUM (" + ListForm(o.rangeMin) + "- 32000 )");
    // A maximum below the minimum is raised to it, so the range holds at least one length: 50 and
    // then 20 give 50-50.
    o.rangeMax = std::max(ReadAt(37, ": "), o.rangeMin);
    PrintLineAt(7, "LINE LENGTH" + ListForm(o.rangeMin) + "-" + ListForm(o.rangeMax));
  }
  // This also decides about lines the length filter rejects, since they come out of the edit as
  // empty lines.
  o.emptyLines = Ask("OUTPUT EMPTY LINES also", 1);
}

MarkerCondition ReadCondition() {
  PrintLineAt(7, "ALWAYS (A) / IF proceeding LINE is EMPTY (E) / NOT EMPTY (N)");
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 14);
  screen.Print("ONLY if proceeding LINE starts with NUMBER (Z)  : ");
  const Key key = ReadKey();
  const char c = key.extended ? 'A' : UpperChar(static_cast<char>(key.code));
  // The cast relies on the enumerators having these letters as their values. Any other key,
  // extended ones included, means kAlways.
  const auto condition =
      c == 'E' || c == 'N' || c == 'Z' ? static_cast<MarkerCondition>(c) : MarkerCondition::kAlways;
  screen.PrintLine(std::string(1, static_cast<char>(condition)));
  return condition;
}

void AskMarkers(ComplexEditOptions& o) {
  // Returning here leaves markerInterval at 0, which means no marker lines.
  if (!Ask("INSERT new LINE with MARKER at certain INTERVAL", 0)) return;
  int n = Clamp(ReadAt(7, "INSERT new LINE every n.LINE(S) (n=1-9999) : "), 0, 9999);
  int code = 0;
  if (n > 0) {
    code = ReadAt(7, "INPUT CODE of >MARK< after" + ListForm(n) + "Lines  [1-255] : ");
    // The prompt offers 1 to 255: a code outside it switches the marker lines off.
    if (code < 1 || code > 255) n = 0;
  }
  // Reached with 0 by the typed interval or by a code out of range. Nothing has been stored in o
  // yet, so the defaults stay in force.
  if (n == 0) {
    PrintLineAt(7, "NO INSERT of EXTRA LINES with MARKER!");
    return;
  }
  PrintLineAt(
      7, "After" + ListForm(n) + "LINE(S) 1 EXTRA LINE with CODE" + ListForm(code) + "is INSERTED");
  o.markerInterval = n;
  o.markerCode = static_cast<char>(code);
  o.markerCondition = ReadCondition();
}

}  // namespace

// Runs the groups of questions on one options object; AskTabs must follow AskLeadingAndTrailing,
// whose answers it reads. kGoOn is the only ending returned.
LineDialogue AskComplexEdit() {
  PrintAt(2, 29, "COMPLEX MANIPULATIONS");
  constexpr std::pair<int, const char*> kExplanation[] = {
      {14, "ADD/REMOVE a certain NUMBER of SPACES to every LINE,"},
      {28, "CREATE a certain LINE LENGTH,"},
      {17, "TRANSFORM <TAB> to <SPACE> or ELIMINATE <TAB>,"},
      {30, "CUT LINE at START or END"},
      {22, "or INSERT a MARKER at a certain INTERVAL."},
  };
  TheScreen().Locate(5, 1);
  for (const auto& [col, text] : kExplanation) PrintLineAt(col, text);
  TheScreen().NewLine();
  ComplexEditOptions o;
  AskLeadingAndTrailing(o);
  AskTabs(o);
  AskLengths(o);
  AskMarkers(o);
  return {DialogueEnd::kGoOn, o};
}

void AskComplexEnd(ByteWriter& copy) {
  Screen& screen = TheScreen();
  screen.NewLine();
  screen.ShowCursor(true);
  // Stays without a value when no text is wanted, which keeps that answer apart from an empty
  // text.
  std::optional<std::string> text;
  if (AskAt(9, "ADD TEXT to END of FILE", 0) == 1) {
    screen.NewLine();
    text = ReadTextAt(9, "INPUT TEXT : >");
  }
  screen.NewLine();
  int eofSigns = 0;
  if (AskAt(9, "ADD <EOF> SIGN [CODE 26]", 0) == 1) {
    screen.Locate(screen.Row(), 30);
    screen.Print("Number (0 - 9) : ");
    const Key key = ReadKey();
    // The digit key is the count itself, so '3' gives 3; 0 or any other key leaves it at 0.
    if (!key.extended && key.code >= '1' && key.code <= '9') {
      screen.Print(std::string(1, static_cast<char>(key.code)));
      eofSigns = key.code - '0';
    }
    screen.NewLine();
  }
  screen.NewLine();
  // Called even if both questions were declined, then with no text and a count of 0.
  WriteComplexEnd(copy, text, eofSigns);
}

}  // namespace qv
