/*
 * Runs a search-list replacement either from the words of a command line or from questions asked
 * on the screen. Both ways fill a ListJob and leave the source and copy names in the shared shell
 * state, where Process picks them up to open the files and start RunListReplace. Text goes to the
 * cursor's current row, so the order of the prints is the layout. A finished batch run leaves by
 * throwing ProgramExit, while a dialog run waits for a key and returns.
 */
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "search_replace/list_replace.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kMostWords = 9;
constexpr std::string_view kDefaultList = "SEARCH.LST";

// Everything a run needs besides the file slots.
struct ListJob {
  std::string listName;
  ListReplaceOptions options;
  bool fromCommandLine = false;
};

void Beep() { PlayTones(ToneKind::kBeep, {}); }

void LineAt(int col, std::string_view text) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.PrintLine(text);
}

// 80 blanks from the cursor row's start, the cursor left on that row at column col.
void BarAt(int col) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 1);
  screen.Print(std::string(80, ' '));
  screen.Locate(screen.Row(), col);
}

// Words separated by blanks, TABs and "/" (runs counting once); parsing stops when a tenth
// word begins. Always kMostWords entries, the missing ones empty.
std::array<std::string, kMostWords> SplitCommandLine(std::string_view line) {
  std::array<std::string, kMostWords> words;
  int count = 0;
  bool inWord = false;
  for (char c : line) {
    // As "/" separates too, "/S=0" arrives as the word "S=0", and "A.LST B.TXT/C.TXT" gives three
    // words. A condition given here therefore cannot contain a blank.
    if (c == ' ' || c == '\t' || c == '/') {
      inWord = false;
      continue;
    }
    if (!inWord) {
      // Checked before counting, so count stays at most 9 and the index count - 1 below stays
      // inside the array.
      if (count == kMostWords) break;
      inWord = true;
      ++count;
    }
    words[count - 1] += c;
  }
  return words;
}

// The value of the leading digits, as a number reads in a text; large values saturate.
long long LeadingNumber(std::string_view word) {
  long long value = 0;
  for (char c : word) {
    if (c < '0' || c > '9') break;
    // Growth stops above 100000, which rules out overflow however many digits follow: "1234567"
    // stays at 123456. The caller only has to tell 1 to 255 from the rest.
    value = value > 100000 ? value : value * 10 + (c - '0');
  }
  return value;
}

// Reports a named input file; false when it is missing.
bool ReportFile(const std::string& word) {
  const bool found = !word.empty() && FileExists(word);
  BarAt(8);
  TheScreen().PrintLine("FILE <" + word + ">" + (found ? "" : " NOT") + " found!");
  return found;
}

// The batch parameters from the command-line words; false when a file or name is missing.
bool PrepareBatch(const std::array<std::string, kMostWords>& words, ListJob& job) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.NewLine();
  Color(s.cBright + s.cBrown, s.cBlack);
  bool ok = ReportFile(words[0]);
  // ReportFile stands before the && so that the second file is reported even when the first is
  // missing.
  ok = ReportFile(words[1]) && ok;
  BarAt(8);
  screen.Print("FILE NAME for OUTPUT ");
  if (words[2].empty()) {
    screen.PrintLine("missing!");
    Beep();
    ok = false;
  } else {
    screen.PrintLine("<" + words[2] + ">");
  }
  Color(s.textFore, s.textBack);
  screen.NewLine();
  job.listName = words[0];
  s.sourceName = words[1];
  ProtectSource(s.sourceName);
  s.copyName = words[2];
  ListReplaceOptions& o = job.options;
  const long long marker = LeadingNumber(words[3]);
  // A missing word, one without leading digits, or a number such as 300 gives 0, which means no
  // marker.
  o.marker = marker >= 1 && marker <= 255 ? static_cast<int>(marker) : 0;
  LineAt(12, "MARKER = > " + std::to_string(o.marker) + " <");
  // Only a word beginning with a capital N turns this off; a missing word leaves it on. The same
  // holds for the blank option below.
  o.caseSensitive = words[4].empty() || words[4][0] != 'N';
  // The label asks whether the two cases count as equal, so a case-sensitive run shows "NO!".
  LineAt(12, std::string("MATCH UPPER/lower CASE:") + (o.caseSensitive ? " NO!" : " YES"));
  o.simulate = words[5].empty() || words[5][0] != 'N';
  LineAt(12, std::string("<SPACE>-Option: ") + (o.simulate ? "Yes" : "No"));
  o.condition = words[6];
  // A batch run compares the condition without regard to case, whatever the fifth word says; the
  // dialog instead takes over the case setting of the search.
  o.conditionCaseSensitive = false;
  LineAt(12, "Condition: >" + o.condition + "<");
  return ok;
}

// The list file's name and the confirmation of the explanation; false marks an error.
bool AskListFile(ListJob& job) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 8);
  screen.Print("ENTER NAME of SEARCH LIST FILE");
  // Set first, so it stands when the question is not answered with 1 or when only blanks are
  // typed.
  job.listName = kDefaultList;
  if (AskYesNo(0) == 1) {
    screen.Locate(screen.Row(), 8);
    screen.Print("INPUT [± DRIVE:\\PAT] File NAME >"_cp);
    const std::string typed = ReadEditedLine(false);
    screen.Print("<");
    const std::string name(TrimBlanks(ToUpper(typed)));
    if (!name.empty()) job.listName = name;
  }
  screen.NewLine();
  // Set before the test because both the failure and the success message use these colours; the
  // text colours return only once the file is found.
  Color(s.warnFore, s.warnBack);
  if (!FileExists(job.listName)) {
    screen.NewLine();
    BarAt(33);
    screen.PrintLine("FILE NOT FOUND!");
    return false;
  }
  BarAt(8);
  screen.PrintLine("Found FILE <" + job.listName + ">");
  Color(s.textFore, s.textBack);
  screen.PrintLine("  The STRING at each LINE POSITION 1-40 will be SEARCHED for and");
  screen.Print("  if FOUND, REPLACED by the STRING starting at POSITION 41");
  // Declining here counts as an error for the caller, just like a missing file: it beeps and ends
  // the dialog.
  return AskYesNo(1) == 1;
}

void AskMarker(ListReplaceOptions& o) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 6);
  const int code = ReadNumber("If pertinent ENTER CODE of >MARK<  : ");
  // Codes outside 1 to 255 become 0, and trailing blanks of the search texts are then dropped.
  o.marker = code >= 1 && code <= 255 ? code : 0;
  if (o.marker != 0) {
    LineAt(7, "SEARCH TEXT at Position 1-40 ends before CODE >" + ListForm(o.marker) + "<");
  } else {
    LineAt(7, "SPACES at End of SEARCH String are NOT considered.");
  }
}

void AskCondition(ListReplaceOptions& o) {
  Screen& screen = TheScreen();
  LineAt(6, "Perform REPLACING only if the LINE contains");
  screen.Locate(screen.Row(), 9);
  screen.Print("a CERTAIN STRING or MARKER");
  // Leaving the condition empty, here or by typing nothing, means that every line that is not
  // empty is processed.
  if (AskYesNo(0) != 1) return;
  screen.Locate(screen.Row(), 6);
  screen.Print("ENTER CONDITION (STRING or MARKER): >");
  o.condition = ReadEditedLine(false);
  screen.PrintLine("<");
  if (o.condition.empty()) {
    LineAt(8, "NO VALID Condition!");
    return;
  }
  LineAt(6, "If >" + o.condition + "< is present");
  LineAt(10, "SEARCH+REPLACE will be carried out!");
}

// The options and the files; returns the status row, or 0 when the user gave up.
int AskOptionsAndFiles(ListReplaceOptions& o) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.NewLine();
  LineAt(7, "The FIRST matching STRING found in SEARCH LIST will be processed!");
  LineAt(14, "REPLACED TEXT is no longer available for SEARCHING.");
  LineAt(8, "IF STRING for REPLACEMENT is missing, the TEXT FOUND is DELETED!");
  screen.NewLine();
  LineAt(6, "The END of SEARCH STRING must be MARKED");
  LineAt(15, "if SPACES at the END are PART of the SEARCH STRING.");
  AskMarker(o);
  screen.Locate(screen.Row(), 6);
  screen.Print("Do NOT match UPPER/lower Case");
  // The question is put in the negative, so a yes turns case sensitivity on.
  o.caseSensitive = AskYesNo(0) == 1;
  LineAt(6, "TREAT CODE 255 and TAB as <SPACE> and SIMULATE SPACE");
  screen.Locate(screen.Row(), 9);
  screen.Print("when NEEDED (Start/End of LINE and SPACE OVERLAPPING)");
  o.simulate = AskYesNo(1) == 1;
  AskCondition(o);
  // The condition follows the case rule of the search texts, so this must come after that
  // question.
  o.conditionCaseSensitive = o.caseSensitive;
  ChooseSourceFile();
  if (s.sourceName.empty()) return 0;
  AskCopyName();
  if (s.copyName.empty()) return 0;
  // Taken before the last question, so that the progress line later overwrites the row on which it
  // was asked.
  const int statusRow = screen.Row();
  return AskYesNo(2) == 1 ? statusRow : 0;
}

void ShowHead() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // Remembered because the head is drawn elsewhere on the screen; afterwards the cursor returns to
  // this row for the next prints.
  const int statusRow = screen.Row();
  Color(s.warnFore, s.warnBack);
  PrintAt(3, 26, "  SEARCH + REPLACE with LIST  ");
  DrawCenteredBox(2, 4, 30);
  Color(s.textFore, s.textBack);
  PrintAt(6, 3, "Words in SEARCH-LIST when found in SEARCH-TXT will be REPLACED in NEW-FILE");
  screen.Locate(statusRow, 1);
}

void Process(const ListJob& job, int statusRow) {
  ShellState& s = Shell();
  BlankRow(statusRow);
  PrintAt(statusRow, 9, "FILE <" + s.sourceName + "> is handled... ");
  CloseAllFiles();
  // Both inputs are opened before the output, so if opening one of them throws, the copy has not
  // been touched yet.
  auto list = OpenInput(job.listName);
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  LineStatus status(statusRow);
  // An Esc or a file error passes through as an exception, so the "CREATED!" message below appears
  // only after a complete run.
  RunListReplace(job.options, *list, *source, *copy, status.Callback());
  copy->Close();
  CloseAllFiles();
  BlankRow(statusRow);
  HideCursor();
  PrintAt(statusRow, 9, "FILE <" + s.copyName + "> CREATED!");
  TheScreen().NewLine();
  CloseAllFiles();
}

}  // namespace

void ListReplace() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  PrintAt(6, 3, "PARAMETER 1) SOUND OFF: /S=0    2) COLOR OFF: /C=0    3) SEARCH+REPLACE:");
  screen.NewLine();
  LineAt(2, "SYNTAX \"QUARVELO.EXE SEARCH.LST SEARCH.TXT FILE.EXT [CODE Y|N Y|N CONDITION]\"");
  ListJob job;
  const std::string& commandLine = s.commandLine;
  job.fromCommandLine = !commandLine.empty() && s.errorCount == 0;
  bool ok = true;
  if (job.fromCommandLine) {
    // Start-up counts the command line as used when this returns; an Esc during the batch run
    // unwinds past it, and a later "L" must not run the batch again.
    s.errorCount = 1;
    const auto words = SplitCommandLine(commandLine);
    // The two switches return before batchFailed is set, so they do not count as a failed batch.
    if (words[0] == "S=0") {
      // Giving the flag a known value before the toggle makes the result independent of the
      // earlier setting.
      s.soundOn = 1;
      ToggleSound();
      return;
    }
    if (words[0] == "C=0") {
      s.colorMode = 0;
      SetPalette(0);
      return;
    }
    // Until the copy is made: a missing name, an Esc or a run-time error leaves it set.
    s.batchFailed = true;
    ok = PrepareBatch(words, job);
  }
  screen.NewLine();
  // For a batch run this is the row below the echoed parameters; the dialog replaces it with the
  // row of its last question.
  int statusRow = screen.Row();
  ShowHead();
  if (ok && !job.fromCommandLine) ok = AskListFile(job);
  // Reached with false from either way in; for a batch run batchFailed then stays set.
  if (!ok) {
    Beep();
    HideCursor();
    Blanks(24, 1, 80);
    PressAnyKey(":");
    return;
  }
  if (!job.fromCommandLine) {
    statusRow = AskOptionsAndFiles(job.options);
    // Giving up is no error, so it returns without a beep or a key prompt.
    if (statusRow == 0) return;
  }
  Process(job, statusRow);
  if (job.fromCommandLine) {
    // Cleared only once Process has returned, as an exception from it must leave the batch marked
    // as failed.
    s.batchFailed = false;
    throw ProgramExit{0};
  }
  PressAnyKey("*");
}

}  // namespace qv
