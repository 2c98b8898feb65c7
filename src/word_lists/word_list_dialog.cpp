/*
 * Runs the word-list procedure from the first question to the finished list. The answers are
 * gathered in one WordListOptions, which the scan then reads, while the names of the source and of
 * the word list live in the shared ShellState. The word-list name is chosen before the questions,
 * because some of them show it, and is checked again once the source is known, before old files
 * are deleted. The scan writes the list and reports its progress to a small display, and its
 * counters go on to FinishWordList. Quitting the dialog or choosing no source ends the procedure
 * before the scan.
 */
#include <memory>
#include <optional>

#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/termination.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"
#include "word_lists/merge_sort.h"
#include "word_lists/word_list.h"
#include "word_lists/word_statistics.h"

namespace qv {
namespace {

// The order is the order of preference, and the first name has a second role: it is the one reused
// when all five exist, and the only one ClearWordListFiles deletes.
constexpr std::string_view kWordListNames[] = {"WORDLIST.ASC", "WORDLIST.AS1", "WORDLIST.AS2",
                                               "WORDLIST.AS3", "WORDLIST.AS4"};
constexpr std::string_view kWordListForSameName = "WORDLIST.AS~";

// The first free word-list name (the first one again when all are taken).
void ChooseWordListName() {
  ShellState& s = Shell();
  // Set before the loop as the result for the case that no name is free. With WORDLIST.ASC and
  // WORDLIST.AS1 on disk the loop picks WORDLIST.AS2.
  s.wordListName = kWordListNames[0];
  for (const std::string_view name : kWordListNames) {
    if (!FileExists(name)) {
      s.wordListName = name;
      break;
    }
  }
}

// Once the source is known: the word-list file is never the source it is made from, and the
// files left from before go, the source never among them (error 55 for a source named like the
// counting file, which the run writes).
void ClearWordListFiles() {
  ShellState& s = Shell();
  // SameFile catches a source spelled differently from the list name. Changing the name here also
  // makes the test for the first name below fail, so a source called WORDLIST.ASC is not deleted.
  if (s.sourceName == s.wordListName || SameFile(s.sourceName, s.wordListName)) {
    s.wordListName = kWordListForSameName;
  }
  // Must stay ahead of the deletion of the counting file, or a source of that name would be gone
  // before it is refused.
  RefuseSourceName(kCountFileName);
  if (s.wordListName == kWordListNames[0]) DeleteIfExists(kWordListNames[0]);
  DeleteIfExists(kCountFileName);
}

void DrawTitle() {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.textFore, s.textBack);
  screen.Clear();
  screen.SetBack(s.cBlack);
  Blanks(1, 1, 80);
  Blanks(2, 1, 80);
  screen.SetBack(s.cMagenta);
  DrawCenteredBox(1, 3, 60);
  PrintAt(2, 12, "      CREATE WORD LIST of any FILE and SORT WORD LIST     ");
  Color(s.textFore, s.textBack);
  PrintAt(5, 13, "Temporary files will be created in the active directory.");
  PrintAt(6, 15, "The words chosen will be sorted and shown on screen.");
  PrintAt(7, 17, "Option: ADD LINE/PAGE # + OUTPUT to FILE/PRINTER");
}

// Returns 0 for an extended key, so that its scan code is not taken for a letter: F8 has scan code
// 66, which is also the code of B.
char ReadUpperKey() {
  const Key key = ReadKey();
  return key.extended ? '\0' : UpperChar(static_cast<char>(key.code));
}

void AskFileType(WordListOptions& o) {
  Screen& screen = TheScreen();
  PrintAt(9, 16, "INPUT FILE TYPE ..... ASCII >A< or BINARY >B<  : ");
  // Any key other than B means ASCII. In a binary file code 26 is an ordinary byte, so it must not
  // stop the scan.
  o.binary = ReadUpperKey() == 'B';
  screen.PrintLine(o.binary ? "B" : "A");
  o.ignoreEndOfFile = o.binary;
  screen.Locate(11, 3);
}

void AskAdditionalCharacter(WordListOptions& o) {
  Screen& screen = TheScreen();
  screen.Locate(screen.Row(), 5);
  int code = ReadNumber("ASCII-CODE of Additional Sign: ");
  if (code > 255) code = 0;
  // Hyphen removal relies on hyphens and blanks having their own byte class. As the additional
  // sign, any of these three would become a letter of the word, so the two options exclude each
  // other and the sign wins.
  if ((code == '-' || code == ' ' || code == '\t') && o.removeHyphens) {
    o.removeHyphens = false;
    PrintLineAt(26, "HYPHENS will NOT be REMOVED!");
  }
  // Codes 26, 13 and 10 keep their meaning as end of file and line end in the scan, and 0 stands
  // for no additional sign. An input above 255 was set to 0 and ends here too.
  if (code == 26 || code == 13 || code == 10 || code == 0) {
    o.additionalChar = 0;
    PrintLineAt(31, "Code NOT allowed!");
  } else {
    o.additionalChar = code;
    PrintLineAt(31, "CODE of SIGN" + ListForm(code));
  }
}

// The questions on hyphens, end-of-file sign, case and the word class.
void AskWordClass(WordListOptions& o) {
  // A binary file skips both questions: hyphens stay, and AskFileType has already set
  // ignoreEndOfFile.
  if (!o.binary) {
    o.removeHyphens = AskAt(3, "REMOVE HYPHEN at END of LINE", 0);
    o.ignoreEndOfFile = AskAt(3, "REMOVE END-of-FILE SIGN [ASCII-CODE 26 <EOF>]", 0);
  }
  o.keepCase = AskAt(3, "Do NOT match UPPER/lower CASE", 0);
  if (o.keepCase) {
    o.upperCaseOnly = AskAt(3, "ALLOW UPPER CASE A-Z ONLY", 0);
    // The other classes keep their default of not allowed. Small letters still belong to a word in
    // the scan, so "Word" is rejected as a whole and not listed as "W".
    if (o.upperCaseOnly) return;
  }
  o.allowSpecial = AskAt(3, "Allow SPECIAL CHARACTERS [CODE 128-168 (e.g. Ü,é,ï,ä,ö)] + ß"_cp, 0);
  o.allowDigits = AskAt(3, "Allow also NUMBERS (0-9)", 0);
  if (AskAt(3, "Allow an ADDITIONAL character", 0)) AskAdditionalCharacter(o);
  // WordStar conversion clears bit 7, which would destroy the special characters: code 225 would
  // turn into 97, the letter a. It is therefore offered only without them.
  if (!o.allowSpecial) o.wordStar = AskAt(3, "TRANSFORM old WORDSTAR to ASCII FORMAT", 0);
}

// The key taken as a one-character text: an extended key is none.
std::string MinimalLengthDigit(const Key& key, const std::string& lowest) {
  const std::string typed = key.extended ? "" : std::string(1, static_cast<char>(key.code));
  // Comparing as text sorts out everything that is not a digit. An extended key, a blank or a
  // letter gives 3; a character below the lowest digit, such as 0 or Enter, gives the lowest. For
  // a binary file 2 becomes 3.
  if (typed.empty() || typed == " " || typed > "9") return "3";
  return typed < lowest ? lowest : typed;
}

void AskLengths(WordListOptions& o) {
  Screen& screen = TheScreen();
  const int row = screen.Row();
  PrintAt(row, 3, std::string("MINIMAL LENGTH of WORDS ") + (o.binary ? "(3-9) :" : "(1-9) :"));
  screen.Locate(row, 44);
  const std::string digit = MinimalLengthDigit(ReadKey(), o.binary ? "3" : "1");
  screen.PrintLine(digit);
  o.minLength = digit[0] - '0';
  PrintAt(screen.Row(), 3, "MAXIMAL WORD LENGTH (1-9999)  :");
  screen.Locate(screen.Row(), 44);
  int maximum = ReadNumber("");
  // A maximum below the minimum could match no word, so it counts as no limit: minimum 5 and
  // maximum 4 give 9999.
  if (maximum < o.minLength || maximum > 9999) maximum = 9999;
  o.maxLength = maximum;
  // The input is expected on the row above the cursor, where the typed text is replaced by the
  // value in force.
  const int valueRow = screen.Row() - 1;
  Blanks(valueRow, 43, 35);
  PrintAt(valueRow, 43, " " + std::to_string(maximum));
  screen.Locate(valueRow + 1, 1);
  if (maximum > 30) PrintLineAt(7, "With LINE NUMBERS/SORTING maximum is 30");
}

// Must agree with the byte classes of the scan in word_list.cpp: a character let through here but
// not there would give a selection that no word can contain.
bool InWordClass(const WordListOptions& o, std::uint8_t c) {
  if (c >= 'A' && c <= 'Z') return true;
  if (o.upperCaseOnly) return false;
  if (c >= 'a' && c <= 'z') return true;
  if (o.allowSpecial && ((c >= 128 && c <= 168) || c == 225)) return true;
  if (o.allowDigits && c >= '0' && c <= '9') return true;
  return o.additionalChar != 0 && c == o.additionalChar;
}

void AskSelection(WordListOptions& o) {
  Screen& screen = TheScreen();
  if (!AskAt(3, "SELECTED WORDS only", 0)) return;
  const int row = screen.Row();
  PrintAt(row, 11, "INPUT SELCTION CRITERIA (1-9 Characters) :  >");
  const std::string typed = ReadEditedLine(false);
  screen.Print("<");
  BlankRow(row);
  std::string selection;
  // Characters outside the word class are dropped, since no word can hold them: with letters only,
  // "ab-c" becomes "abc". The cut to 9 follows, so dropped characters do not use up the length.
  for (const char c : TrimBlanks(typed)) {
    if (InWordClass(o, static_cast<std::uint8_t>(c))) selection.push_back(c);
  }
  selection = selection.substr(0, 9);
  if (selection.empty()) {
    PrintLineAt(11, "SELECTION CANCELLED: No VALID Input");
    return;
  }
  // The scan compares with words already folded to upper case, so the selection shown to the user
  // is folded as well.
  if (!o.keepCase) selection = ToUpper(selection);
  o.selection = selection;
  PrintLineAt(11, "CORRECTED SELECTED STRING is <" + selection + ">");
  o.selectWithin = AskAt(11, "SEARCH for >" + selection + "< also WITHIN Words", 0);
  PrintLineAt(7, std::string("ALL WORDS ") + (o.selectWithin ? "containing" : "BEGINNING with") +
                     " <" + selection + "> will be listed");
  PrintLineAt(19, std::string(o.keepCase ? "NOT " : "") + "MATCHING UPPER/Lower Case.");
}

// A code 1-255 asked until valid, kept at its fallback or quit (nullopt).
std::optional<int> AskCode(std::string_view prompt, int fallback, std::string_view invalid,
                           int invalidCol, std::string_view retry) {
  Screen& screen = TheScreen();
  for (;;) {
    screen.Locate(screen.Row(), 1);
    const int code = ReadNumber(prompt);
    if (code >= 1 && code <= 255) return code;
    PrintLineAt(invalidCol, invalid);
    screen.Locate(screen.Row(), 8);
    screen.Print(retry);
    const int answer = AskYesNo(2);
    // Answer 2 quits and 0 settles for the fallback; any other answer asks for the code again.
    if (answer == 2) return std::nullopt;
    if (answer == 0) return fallback;
  }
}

// False when the user quits.
bool AskNumbering(WordListOptions& o) {
  const std::string& name = Shell().wordListName;
  o.addNumbers = AskAt(1, "  ADD LINE/PAGE NUMBERS to WORD LIST <" + name + ">", 0);
  if (!o.addNumbers) return true;
  o.countEmptyLines = AskAt(1, "  LINE # also for EMPTY LINES", 1);
  o.addPages = AskAt(1, "  ADD PAGE # to WORD LIST in FILE <" + name + ">", 0);
  // Without pages the format is the plain line number, so the questions on page length and page
  // sign do not apply.
  if (!o.addPages) return true;
  o.equalLinesPerPage = AskAt(1, "  EQUAL Number of LINES per PAGE", 1);
  if (o.equalLinesPerPage) {
    TheScreen().Locate(TheScreen().Row(), 1);
    const std::int32_t lines = ToInt32(ReadDigits("  INPUT Number of LINES per PAGE (10-9999) : "));
    o.linesPerPage = std::clamp<std::int32_t>(lines, 10, 9999);
    return true;
  }
  // The fallback 12 is the form feed. The sign is never 0 here, which is what makes
  // ChooseLineFormat number the pages by sign.
  const std::optional<int> sign =
      AskCode("  INPUT ASCII-CODE for <END-of-PAGE> SIGN (1-255) : ", 12, "NO valid CODE ENTERED !",
              8, "New Input?   [>Q< to QUIT] ");
  if (!sign) return false;
  o.endOfPageSign = *sign;
  PrintLineAt(8, "ASCII-CODE for <END-of-PAGE> is" + ListForm(*sign));
  return true;
}

// False when the user quits.
bool AskExclusion(WordListOptions& o) {
  if (!AskAt(1, "  EXCLUDE Text between MARKERS", 0)) return true;
  // The fallback is 0, the value for no exclusion mark, so giving up on the code continues the
  // dialog without exclusion.
  const std::optional<int> mark =
      AskCode("  ASCII-CODE of EXCLUSION MARK (1-255) : ", 0, "  NO valid EXCLUSION CODE entered !",
              1, "New INPUT of CODE   [>Q< to QUIT]");
  if (!mark) return false;
  o.exclusionMark = *mark;
  PrintLineAt(8, *mark == 0
                     ? std::string("NO valid CODE entered!")
                     : "WORDS between MARKERS [CODE" + ListForm(*mark) + "] will be EXCLUDED!");
  return true;
}

void AskNegativeList(WordListOptions& o) {
  ShellState& s = Shell();
  Screen& screen = TheScreen();
  // This answer only decides whether another file name is asked for. After a no, the default list
  // is still looked up and offered, and the last question alone switches the list on.
  if (AskAt(1, "  USE NEGATIVE LIST of WORDS to IGNORE", 0)) {
    screen.Locate(screen.Row(), 8);
    screen.Print("ENTER FILE NAME [± PATH] >"_cp);
    const std::string typed = ToUpper(ReadEditedLine(false));
    screen.PrintLine("<");
    o.negativeListName = typed.empty() ? std::string(kDefaultNegativeList) : typed;
  }
  Color(s.warnFore, s.warnBack);
  BlankRow(screen.Row());
  if (!FileExists(o.negativeListName)) {
    PrintLineAt(7, "NO FILE FOUND --> NO NEGATIVE LIST USED!");
    o.useNegativeList = false;
    return;
  }
  PrintLineAt(9, "Found FILE <" + o.negativeListName + ">");
  BlankRow(screen.Row());
  o.useNegativeList = AskAt(9, "EXCLUDE all WORDS in this LIST (1 WORD per LINE)", 0);
}

// The whole dialog; false when the user quits.
bool AskWordListOptions(WordListOptions& o) {
  // The order matters: the file type decides which questions follow and the lowest minimal length,
  // and the selection is filtered by the word class chosen before it.
  DrawTitle();
  AskFileType(o);
  AskWordClass(o);
  AskLengths(o);
  AskSelection(o);
  if (!AskNumbering(o) || !AskExclusion(o)) return false;
  AskNegativeList(o);
  return true;
}

// The running count and the last word written; Esc is checked when they are drawn.
class ScanDisplay {
 public:
  // The line is copied, because the view points into a buffer of the scanner that the next word
  // overwrites. The cut to 30 characters leaves just the word field of a numbered line.
  void Report(const WordListProgress& p) {
    wordsFound_ = p.wordsFound;
    line_.assign(p.line.substr(0, kWordField));
    lineNumber_ = p.lineNumber;
    Draw();
    CheckEsc();
  }

  void Draw() const {
    if (wordsFound_ == 0) return;
    PrintAt(11, 29, "So far" + ListForm(wordsFound_) + "WORDS found ...");
    Blanks(15, 5, 72);
    PrintAt(15, 8, "WORD  # " + ListForm(wordsFound_) + ":");
    PrintAt(15, 25, "<" + line_ + ">");
    PrintAt(15, 59, "LINE # " + ListForm(lineNumber_));
  }

 private:
  std::int64_t wordsFound_ = 0;
  std::string line_;
  std::int64_t lineNumber_ = 0;
};

void ShowScanScreen() {
  ShellState& s = Shell();
  Blanks(6, 3, 76);
  PrintAt(6, CenteredColumn(s.sourceName.size() + 20), "WORD LIST of FILE <" + s.sourceName + ">");
  Color(s.warnFore, s.warnBack);
  for (int row = 9; row <= 16; ++row) Blanks(row, 5, 72);
  PrintAt(10, 26, "CALCULATING Number of WORDS ...");
  PressAnyKey("PLEASE, WAIT !");
}

WordListCounters ScanSource(const WordListOptions& o) {
  ShellState& s = Shell();
  ShowScanScreen();
  CloseAllFiles();
  std::optional<NegativeList> negative;
  if (o.useNegativeList) {
    auto list = OpenInput(o.negativeListName);
    // The list is folded by the same keepCase as the scanned words; otherwise its entries would
    // not match them.
    negative.emplace(*list, o.keepCase);
  }
  auto source = OpenInput(s.sourceName);
  auto wordList = OpenOutput(s.wordListName);
  ScanDisplay display;
  const WordListCounters counters =
      RunWordList(o, *source, *wordList, negative ? &*negative : nullptr,
                  [&](const WordListProgress& p) { display.Report(p); });
  // The list is closed here, so that this function no longer holds it open when FinishWordList
  // starts.
  wordList->Close();
  CloseAllFiles();
  return counters;
}

}  // namespace

void CreateWordList() {
  ShellState& s = Shell();
  ChooseWordListName();
  WordListOptions options;
  // Up to this return no file has been deleted or written, so quitting leaves the results of an
  // earlier run as they were.
  if (!AskWordListOptions(options)) return;
  ChooseSourceFile();
  if (s.sourceName.empty()) return;
  ClearWordListFiles();
  // The work files are claimed before the run starts. The word list is the run's result: it
  // goes only on a signal, before the user was asked whether to keep it.
  const WorkFile countFile(kCountFileName);
  // Claimed only after ClearWordListFiles, which may still change the word-list name. The claims
  // are locals and last until FinishWordList has returned.
  const auto tapes = ClaimSortTapes(s.wordListName);
  const RemovalOnSignal wordList(HostPath(s.wordListName));
  const WordListCounters counters = ScanSource(options);
  FinishWordList(options, counters);
}

}  // namespace qv
