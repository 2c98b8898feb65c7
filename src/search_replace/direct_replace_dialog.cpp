/*
 * Leads the user from the search-and-replace menu through the questions to a finished copy.
 * DirectReplace runs the steps in order: flow-text question, file names, search pairs, options,
 * processing; a final answer of no starts again at the first step. The steps share the file names
 * in Shell(): sourceName is read, copyName is written, and lastSourceName keeps the original's
 * name while its flow-text copy is searched. Pairs and options travel in one DirectReplaceOptions,
 * and HitDisplay is hooked into RunDirectReplace by callbacks that draw lines and hits and answer
 * for them.
 */
#include <algorithm>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/files.h"
#include "platform/text_case.h"
#include "search_replace/direct_replace.h"
#include "search_replace/flow_text.h"
#include "search_replace/list_replace.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// The processing screen hangs on this row: line number and hit position here, the search text on
// 20 (long ones on 21), the line around the hit on 22, the replacement on 23 (long ones on 24).
constexpr int kStatusRow = 19;

// Callers compare with capitals only. An extended key becomes '\0', so its code is not mistaken
// for a letter.
char ReadUpperKey() {
  const Key key = ReadKey();
  return key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
}

void DrawSearchTitle() {
  ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
  Color(s.cBright + s.cBrown, s.cBlack);
  PrintAt(4, 27, "     SEARCH and REPLACE     ");
  DrawCenteredBox(3, 5, 28);
  Color(s.textFore, s.textBack);
}

// Prints text at column col of the current row and ends the line.
void LineAt(int col, std::string_view text) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), col);
  screen.PrintLine(text);
}

// How the flow-text question ended.
enum class Start { kQuit, kFlowCopy, kChooseSource };

// Leaves the screen and the file names ready for the next step: the flow-text copy becomes the
// source and a new copy name is still to be asked for.
void ReportFlowCopy() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Blanks(screen.Row() - 1, 1, 80);
  HideCursor();
  LineAt(6, "TEXT of ORIGINAL FILE >" + s.sourceName + "<");
  LineAt(13, "has been SUCCESSFULLY transformed to FLOW TEXT");
  LineAt(13, "in COPY  >" + s.copyName + "<");
  screen.NewLine();
  LineAt(7, "This COPY >" + s.copyName + "< is now used");
  LineAt(7, "for SEARCH and REPLACE for up to 12 SEARCH STRINGS simultaneously.");
  LineAt(7, "ENTER the FILE NAME for OUTPUT of the RESULT!");
  // The names move one place on, so the order matters. With source A.TXT and copy B.TXT this
  // leaves lastSourceName A.TXT, sourceName B.TXT and an empty copyName, which ChooseFiles then
  // has filled.
  s.lastSourceName = s.sourceName;
  s.sourceName = s.copyName;
  s.copyName.clear();
}

void ReportFlowFailure() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  screen.Clear();
  Color(s.cBright + s.cBrown, s.cBlack);
  Blanks(3, 1, 80);
  Blanks(5, 1, 80);
  PrintAt(4, 26, "      SEARCH and REPLACE      ");
  DrawCenteredBox(3, 5, 28);
  Color(s.warnFore, s.warnBack);
  screen.Locate(7, 1);
  screen.NewLine();
  screen.Print(std::string(80, ' '));
  LineAt(13, "FLOW TEXT TRANSFORMATION was NOT successful!");
  screen.Print(std::string(80, ' '));
  screen.Locate(screen.Row(), 10);
  screen.Print("<SEARCH and REPLACE> will be carried out WITHOUT FLOW TEXT!");
  // sourceName is not touched here: RunPrePass returns kChooseSource after a failure, and
  // ChooseFiles then asks for the source again.
  s.lastSourceName.clear();
  s.copyName.clear();
}

// The flow-text pre-pass and its report.
Start RunPrePass() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  LineAt(8, "The ORIGINAL TEXT FILE will FIRST be TRANSFORMED to FLOW TEXT!");
  PressAnyKey("*");
  // Both names are emptied first, so that the test after the pre-pass does not take names from an
  // earlier run for its result.
  s.sourceName.clear();
  s.copyName.clear();
  FlowTextPrePass();
  Color(s.textFore, s.textBack);
  int row = screen.Row();
  // On the last row there is no room left for the report: the screen is scrolled and the report
  // starts at row 21. Otherwise the rows from the cursor down are blanked and the report starts
  // where the cursor stood.
  if (row == 25) {
    screen.Locate(25, 80);
    screen.NewLine();
    screen.NewLine();
    screen.Print(std::string(80, ' '));
    row = 21;
  } else {
    for (int r = row; r <= 25; ++r) Blanks(r, 1, 80);
  }
  screen.Locate(row, 1);
  // The pre-pass returns no result, so success is read from the names: both must be set and they
  // must differ.
  const bool made = !s.copyName.empty() && !s.sourceName.empty() && s.copyName != s.sourceName;
  if (made) {
    ReportFlowCopy();
  } else {
    ReportFlowFailure();
  }
  screen.ShowCursor(true);
  Color(s.textFore, s.textBack);
  screen.NewLine();
  PrintAt(screen.Row(), 24, "PUSH any KEY  ***  [>Q< to QUIT]  ***   ");
  const char key = ReadUpperKey();
  Blanks(screen.Row(), 1, 80);
  if (key == 'Q') return Start::kQuit;
  // Only a made copy lets ChooseFiles skip the question for the source.
  return made ? Start::kFlowCopy : Start::kChooseSource;
}

Start AskFlowTextFirst() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  s.lastSourceName.clear();
  DrawSearchTitle();
  PrintAt(8, 12, "<SEARCH and REPLACE> is able to SEARCH at the SAME TIME");
  PrintAt(9, 16, "for up to 12 SEARCH STRINGS in any ASCII FILE.");
  PrintAt(12, 6, "SEARCH is carried out LINE by LINE.");
  PrintAt(13, 6, "Therefore, the STRING will NOT be found when spread over TWO LINES.");
  PrintAt(14, 6, "This is prevented by first CREATING FLOW TEXT:");
  screen.ShowCursor(true);
  PrintAt(16, 14, "TRANSFORM ASCII TEXT to FLOW TEXT first");
  const bool flow = AskYesNo(0) == 1;
  screen.NewLine();
  if (flow) return RunPrePass();
  s.lastSourceName.clear();
  screen.NewLine();
  LineAt(19, "NO TRANSFORMATION to FLOW TEXT will be done!");
  return Start::kChooseSource;
}

// The cancel ending when no file or no search text was given.
void CancelWithTwoWaits() {
  FallingTone();
  PressAnyKey(":");
  CloseAllFiles();
  PressAnyKey("*");
}

// The source and the copy; false when the procedure ends.
bool ChooseFiles(Start start) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // After kFlowCopy the source is already set by ReportFlowCopy, and lastSourceName must survive
  // so that EnterPairs can show it.
  if (start == Start::kChooseSource) {
    ChooseSourceFile();
    // The original's name is shown only while its flow-text copy is searched.
    s.lastSourceName.clear();
    if (s.sourceName.empty()) {
      CancelWithTwoWaits();
      return false;
    }
    HideCursor();
    Blanks(screen.Row(), 3, 76);
    PrintAt(screen.Row(), 22, "ENTER now the FILE NAME for OUTPUT of RESULT!");
    PressAnyKey("*");
  }
  AskCopyName();
  if (s.copyName.empty()) return false;
  // Any answer but 1 ends the whole procedure, not just this question.
  if (AskYesNo(2) != 1) {
    FallingTone();
    return false;
  }
  return true;
}

// One pair at the cursor row; false when the search text is left empty.
bool EnterPair(int k, SearchPair& pair) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBlack, s.cWhite);
  int row = screen.Row();
  Blanks(row, 1, 80);
  Color(s.cWhite, s.cBlue);
  // The extra blank after one-digit numbers keeps the field five characters wide: " 9.  " and "
  // 10. " both fill columns 4 to 8.
  PrintAt(row, 4, " " + std::to_string(k) + ". " + (k < 10 ? " " : ""));
  PrintAt(row, 10, " SEARCH for    : ");
  screen.Locate(row, 28);
  pair.search = ReadEditedLine(false);
  // Only an empty search text ends the input. An empty replacement is accepted and removes the
  // found text.
  if (pair.search.empty()) return false;
  screen.NewLine();
  // The row is read again rather than counted up, because a new line on the last row scrolls
  // instead of moving down.
  row = screen.Row();
  Color(s.cBlack, s.cWhite);
  Blanks(row, 1, 80);
  // Where red and white are the same colour, white on red could not be read, so black takes the
  // place of red.
  Color(s.cWhite, s.cRed == s.cWhite ? s.cBlack : s.cRed);
  PrintAt(row, 10, " REPLACE with  : ");
  screen.Locate(row, 28);
  pair.replacement = ReadEditedLine(true);
  return true;
}

// Moves the screen up by ten rows to make room for the later pairs.
void MakeRoomForPairs() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  const int noted = screen.Row();
  Color(s.cBlack, s.cWhite);
  for (int i = 0; i < 10; ++i) {
    // Printing 80 blanks from the last cell of the screen runs over its end and scrolls it by one
    // row in each pass.
    screen.Locate(25, 80);
    screen.Print(std::string(80, ' '));
  }
  // The cursor follows the text that moved up, but not above row 2: from row 21 it goes to 11,
  // from row 8 to 2.
  screen.Locate(std::max(noted, 12) - 10, 1);
}

// Fills options.pairs in the order of entry, which later decides between search texts that match
// at the same position. False when the first search text is already left empty.
bool EnterPairs(DirectReplaceOptions& options) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBlack, s.cWhite);
  screen.Clear();
  Color(s.warnFore, s.warnBack);
  Blanks(2, 1, 80);
  PrintAt(2, 32, "SEARCH and REPLACE");
  DrawCenteredBox(1, 3, 80);
  Color(s.cBlue, s.cWhite);
  screen.ShowCursor(true);
  screen.Locate(5, 12);
  screen.PrintLine("SEARCH for up to 12 DIFFERENT STRINGS simultaneously.");
  LineAt(13, "REPLACE when found with up to 12 DIFFERENT STRINGS.");
  LineAt(4, "IF 2 SEARCH STRINGS match in part, RESULT might be unpredictable.");
  Color(s.cBlack, s.cWhite);
  if (!s.lastSourceName.empty()) LineAt(10, "ORIGINAL FILE NAME      >" + s.lastSourceName + "<");
  LineAt(10, "FILE for PROCESSING     >" + s.sourceName + "<");
  LineAt(10, "RESULT will be in COPY  >" + s.copyName + "<");
  Color(s.cBright + s.cBrown, s.cBlack);
  screen.Print(std::string(80, ' '));
  LineAt(19, " <ENTER> WITHOUT TEXT will CANCEL INPUT! ");
  Color(s.cBlack, s.cWhite);
  screen.NewLine();
  for (int k = 1; k <= kMaxSearchPairs; ++k) {
    SearchPair pair;
    if (!EnterPair(k, pair)) break;
    options.pairs.push_back(std::move(pair));
    // Each pair takes two rows below the heading, so after the fourth the screen is moved up once
    // for the remaining eight.
    if (k == 4) MakeRoomForPairs();
  }
  return !options.pairs.empty();
}

// Blanks the cursor row in black on white and moves to its column col.
void FreshRow(int col = 9) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBlack, s.cWhite);
  Blanks(screen.Row(), 1, 80);
  screen.Locate(screen.Row(), col);
}

// The question on a fresh row at column 9.
int AskOnFreshRow(std::string_view question, int mode) {
  FreshRow();
  return AskAt(9, question, mode);
}

// Numbers out of range are pulled to the nearest limit, not asked for again: a start of 0 becomes
// 1 and an end of 40000 becomes 32000.
void AskSearchRange(DirectReplaceOptions& options) {
  ShellState& s = Shell();
  FreshRow();
  int start = std::clamp(ReadNumber("Start SEARCH at LINE POSITION        (1-9999) : "), 1, 9999);
  FreshRow();
  int end = std::clamp(ReadNumber("SEARCH up to what LINE POSITION  (max. 32000) : "), 1, 32000);
  // Limits given in the wrong order are exchanged: start 500 and end 80 search positions 80 to
  // 500.
  if (end < start) std::swap(start, end);
  options.start = start;
  options.end = end;
  FreshRow();
  TheScreen().PrintLine("1. SIGN will be searched between LINE POSITION " + std::to_string(start) +
                        " + " + std::to_string(end));
  for (const char* hint : {"  HINT:  SEARCH can be DISTURBED by HIDDEN PRINTER CODES! ",
                           "  REMOVE PRINTER CODES + TRANSFORM <TAB> to SPACES first! "}) {
    FreshRow(11);
    Color(s.cBright + s.cBrown, s.cBlack);
    TheScreen().PrintLine(hint);
  }
}

// The options; the answer of the final question: 0 no, 1 yes, 2 quit.
int AskDirectOptions(DirectReplaceOptions& options, int& verification) {
  options.everywhere = AskOnFreshRow("SEARCH for STRING everywhere in LINE", 1) == 1;
  if (!options.everywhere) AskSearchRange(options);
  options.stopAfterFirstHit = AskOnFreshRow("SEARCH in NEXT LINE after FIRST HIT", 0) == 1;
  options.caseSensitive = AskOnFreshRow("DISTINGUISH between UPPER/lower CASE", 0) == 1;
  if (!options.caseSensitive) {
    // Without case distinction the comparison is made in upper case, so "Foo" is stored, and later
    // displayed, as "FOO". The replacement keeps the case it was typed in.
    for (SearchPair& pair : options.pairs) pair.search = ToUpper(pair.search);
  }
  verification = AskOnFreshRow("VERIFY before REPLACEMENT", 0) == 1 ? 1 : 0;
  return AskOnFreshRow("ALRIGHT to PROCEED  [>Q< to QUIT]", 2);
}

// The status row of the processing and the display of each hit, with its verification.
class HitDisplay {
 public:
  HitDisplay(const DirectReplaceOptions& options, int verification)
      : options_(options),
        verification_(verification),
        status_("FILE <" + Shell().sourceName + "> : LINE #", " "),
        statusFore_(Shell().cBlack),
        statusBack_(Shell().cWhite) {}

  // Must run for a line before its hits are drawn, since it sets the column for their position.
  // The Esc check sits here so that a run can be stopped in lines without hits too.
  void ShowLine(std::int64_t lineNumber) {
    Color(statusFore_, statusBack_);
    HideCursor();
    status_.Show(kStatusRow, 2, lineNumber, true);
    positionCol_ = TheScreen().Col();
    CheckEsc();
  }

  // Draws the hit and returns whether it is to be replaced. The result counts only when this
  // serves as options.verify; as options.shown it is dropped.
  bool Decide(const DirectHit& hit) {
    // Without a question the hits pass by faster than a screen can show them: one is drawn
    // per frame time, the others are counted only.
    const std::int64_t now = CoarseNanoseconds();
    // With hits at 0, 10 and 45 ms the first and third are drawn. When each hit is asked about,
    // none may be skipped, so the limit does not apply to verification_ 1.
    if (verification_ != 1 && drawnOnce_ && now - drawn_ < kFrameNanoseconds) {
      return verification_ == 0;
    }
    drawnOnce_ = true;
    drawn_ = now;
    ShellState& s = Shell();
    Color(s.cBlack, s.cWhite);
    PrintAt(kStatusRow, positionCol_,
            " ;  Position" + ListForm(static_cast<long long>(hit.position)));
    for (int row = 20; row <= 25; ++row) Blanks(row, 1, 80);
    const SearchPair& pair = options_.pairs[hit.pair];
    ShowLineAroundHit(hit, pair.search.size());
    ShowSearchText(pair.search);
    ShowReplacement(pair.replacement);
    return Answer();
  }

 private:
  void ShowLineAroundHit(const DirectHit& hit, std::size_t length) const {
    ShellState& s = Shell();
    std::string shown(hit.line);
    for (char& c : shown) {
      // Control codes would act on the screen instead of showing. Each is replaced by one blank,
      // so the positions in the line stay valid.
      if (static_cast<unsigned char>(c) < 32) c = ' ';
    }
    // From a position in the whole line, counted from 1, to an index into the window: position
    // 1001 with lineOffset 900 gives 100.
    const std::size_t at = hit.position - 1 - hit.lineOffset;
    const std::string found = shown.substr(at, length);
    const int lineFore = s.cBrightWhite;
    const int lineBack = s.cCyan;
    auto showFound = [&](std::string_view text) {
      Color(s.cBright + s.cGreen, s.cBlack);
      TheScreen().Print(text);
    };
    Color(lineFore, lineBack);
    TheScreen().Locate(22, 1);
    // A line that fits is printed whole, and the hit is then printed over itself in its own
    // colours.
    if (shown.size() <= 80) {
      TheScreen().Print(shown);
      TheScreen().Locate(22, static_cast<int>(at + 1));
      showFound(found);
    } else if (length >= 80) {
      showFound(std::string_view(found).substr(0, 80));
    } else if (at + length > 80) {
      // The hit would pass column 80, so the window is moved to let it end there. With at 100 and
      // length 10, the 70 bytes from index 30 come first, then the hit.
      TheScreen().Print(std::string_view(shown).substr(at - (80 - length), 80 - length));
      showFound(found);
    } else {
      TheScreen().Print(std::string_view(shown).substr(0, at));
      showFound(found);
      Color(lineFore, lineBack);
      // The hit lies within the first 80 bytes: with at 20 and length 10, 50 bytes follow it and
      // the row is exactly full.
      TheScreen().Print(std::string_view(shown).substr(at + length, 80 - at - length));
    }
  }

  void ShowSearchText(const std::string& search) const {
    ShellState& s = Shell();
    Color(s.cWhite, s.cBlue);
    PrintAt(20, 2, "SEARCH TEXT ");
    // Up to 45 bytes fit between the label and "FOUND in:". From 46 to 78 bytes the text gets row
    // 21 for itself; a longer one is not shown, only the word FOUND.
    if (search.size() <= 45) {
      TheScreen().Print(">");
      Color(s.cBright + s.cBrown, s.cBlack);
      TheScreen().Print(search);
      Color(s.cWhite, s.cBlue);
      TheScreen().Print("< FOUND in:");
      return;
    }
    TheScreen().Print("FOUND!");
    if (search.size() < 79) {
      Color(s.cBright + s.cBrown, s.cBlack);
      PrintAt(21, 1, std::string_view(search).substr(0, 80));
    }
  }

  void ShowReplacement(const std::string& replacement) const {
    ShellState& s = Shell();
    // Indexed by verification_: 0 replaces without asking, 1 asks, 2 no longer replaces.
    static constexpr const char* kLabels[] = {
        "Replacing with: ", "REPLACE with : ", "NOT replacing with: "};
    Color(s.cBlack, s.cWhite);
    PrintAt(23, 2, kLabels[verification_]);
    Color(s.cBright + s.cRed, s.cBlack);
    if (replacement.size() <= 45) {
      TheScreen().Print(replacement);
    } else {
      PrintAt(24, 1, std::string_view(replacement).substr(0, 80));
    }
  }

  bool Answer() {
    if (verification_ != 1) return verification_ == 0;
    ShellState& s = Shell();
    TheScreen().ShowCursor(true);
    Color(s.cBlack, s.cWhite);
    PrintAt(23, 65, "(Yes/No/Q) ? ");
    char key = ReadUpperKey();
    // Q does not stop the run. From here on each hit is refused without a question, so the rest of
    // the source is copied unchanged.
    if (key == 'Q') verification_ = 2;
    // Any key other than Y and Q counts as no, extended keys included.
    if (key != 'Y' && key != 'Q') key = 'N';
    TheScreen().Print(std::string(1, key));
    return key == 'Y';
  }

  // 40 ms, at most 25 drawn hits a second.
  static constexpr std::int64_t kFrameNanoseconds = 40'000'000;

  // Held by reference: hit.pair indexes its pairs, so they must not change while the display is in
  // use.
  const DirectReplaceOptions& options_;
  // Starts as 0 or 1 and changes only from 1 to 2, in Answer.
  int verification_;
  CounterText status_;
  // The status row's colours, looked up once: the row is drawn for every line.
  int statusFore_;
  int statusBack_;
  // The column just after the line number, which moves right as the number gets more digits.
  int positionCol_ = 1;
  bool drawnOnce_ = false;
  std::int64_t drawn_ = 0;
};

void RunDirectProcessing(DirectReplaceOptions& options, int verification) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  for (int i = 0; i < 6; ++i) screen.NewLine();
  for (int row = std::min(screen.Row(), 20); row <= 25; ++row) Blanks(row, 1, 80);
  CloseAllFiles();
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  // The callbacks below hold a reference to this local and stay in options after the return, so
  // options must not be run again afterwards. DirectReplace returns at once.
  HitDisplay display(options, verification);
  // Without a question every hit is replaced and only shown.
  if (verification == 1) {
    options.verify = [&display](const DirectHit& hit) { return display.Decide(hit); };
  } else {
    options.shown = [&display](const DirectHit& hit) { display.Decide(hit); };
  }
  RunDirectReplace(options, *source, *copy,
                   [&display](std::int64_t line) { display.ShowLine(line); });
  // Closed before the message, so that CREATED appears only once the copy has been closed without
  // an error.
  copy->Close();
  Color(s.cBlack, s.cWhite);
  for (int row = kStatusRow; row <= 25; ++row) Blanks(row, 1, 80);
  HideCursor();
  PrintAt(kStatusRow, 9, "COPY <" + s.copyName + "> CREATED!");
  screen.NewLine();
  CloseAllFiles();
  PressAnyKey("*");
}

}  // namespace

void SearchReplaceMenu() {
  Screen& screen = TheScreen();
  DrawSearchTitle();
  PrintAt(8, 21, "SEARCH + REPLACE can be carried out by");
  PrintAt(10, 6, "D -  Direct Input of up to 12 SEARCH STRINGS");
  PrintAt(12, 6, "L -  USING a SEARCH LIST FILE:");
  PrintAt(14, 11, "The search list (default >SEARCH.LST<) may contain as many SEARCH");
  PrintAt(15, 11, "STRINGS as desired of up to 40 CHARACTERS (Position 1-40 of line)");
  PrintAt(16, 11, "which will be REPLACED by the remaining characters on the same line");
  PrintAt(17, 11, "starting at Position 41 (if SEARCH STRING is found on comparison).");
  for (;;) {
    // Asked again at the same place until D, L or Q is pressed; Q leaves although the prompt does
    // not name it.
    PrintAt(21, 6, "DIRECT INPUT (D) or SEARCH LIST (L) ?     ENTER >D< or >L< : ");
    const char key = ReadUpperKey();
    if (key == 'Q') return;
    if (key == 'D') {
      DirectReplace();
      return;
    }
    screen.PrintLine(std::string(1, key == '\0' ? ' ' : key));
    if (key == 'L') {
      ListReplace();
      return;
    }
    FallingTone();
  }
}

void DirectReplace() {
  for (;;) {
    const Start start = AskFlowTextFirst();
    if (start == Start::kQuit || !ChooseFiles(start)) return;
    // Created anew in each round: after a final no, neither pairs nor options of the previous
    // round remain.
    DirectReplaceOptions options;
    if (!EnterPairs(options)) {
      CancelWithTwoWaits();
      return;
    }
    int verification = 0;
    const int answer = AskDirectOptions(options, verification);
    if (answer == 2) return;
    if (answer == 1) {
      RunDirectProcessing(options, verification);
      return;
    }
  }
}

}  // namespace qv
