/*
 * Draws the output menu, reads one key and carries the chosen job to its end. Keys 1 to 3 ask
 * whether the file is ASCII or binary, write a converted copy of it, and then show, print or keep
 * that copy; the other jobs read a file directly. The steps pass names through the shared shell
 * state, sourceName for the input and copyName for the copy, so each name must be set before the
 * step that reads it. Work files last as long as the WorkFile objects of a run.
 */
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "line_tools/file_output.h"
#include "line_tools/file_viewer.h"
#include "line_tools/hex_dump.h"
#include "line_tools/reformat_copy.h"
#include "line_tools/remove_unprintables.h"
#include "platform/console.h"
#include "platform/dos_names.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/line_views.h"
#include "platform/printer.h"
#include "platform/program_files.h"
#include "platform/stream_threads.h"
#include "platform/text_case.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// These names serve twice: a WorkFile claims them for a run, and ForgetWorkFiles compares the
// shell's name slots with them.
const std::string kTempFile = "TEMPFILE.~A~";
const std::string kTempList = "TEMPLIST.~A~";
const std::string kTempListFormatted = "TEMPLIST.~AT";

// The values equal the menu digits, so Dispatch turns the key '2' into kPrinter by subtracting
// '0'.
enum Choice { kScreen = 1, kPrinter = 2, kNewFile = 3 };

// The options of one run: the destination, the reformatting copy's options and the decoration
// of a screen listing.
struct OutputOptions {
  int choice = kScreen;
  ReformatCopyOptions copy;
  CallMode listing = CallMode::kIdle;
};

void TextColor() { Color(Shell().textFore, Shell().textBack); }

// A palette whose cGreen is 0 has no green to brighten, so bright white stands in for it.
void GreenColor() {
  const ShellState& s = Shell();
  Color(s.cGreen == 0 ? s.cBrightWhite : s.cBright + s.cGreen, s.cBlack);
}

// Leaves bright brown on black as the current colour, in which the callers print their text inside
// the box.
void DrawLowerBox(int frameColor) {
  const ShellState& s = Shell();
  Color(frameColor, s.cBlack);
  for (int row = 15; row <= 20; ++row) Blanks(row, 10, 60);
  DrawCenteredBox(15, 20, 60);
  Color(s.cBright + s.cBrown, s.cBlack);
}

void DrawMenu() {
  const ShellState& s = Shell();
  TextColor();
  TheScreen().Clear();
  CloseAllFiles();
  Color(s.cWhite, s.cBlack);
  FillRows(1, 12, Glyph("░"), 5, 70);
  Color(s.cBrightWhite, s.cBlack);
  PrintAt(2, 34, "FILE OUTPUT");
  GreenColor();
  PrintAt(4, 10, "OUTPUT of any FILE in PRINTABLE FORM");
  PrintAt(5, 32, "- to SCREEN with many Options ....... 1");
  PrintAt(6, 32, "- to PRINTER with many Options ...... 2");
  PrintAt(7, 32, "- to a NEW FILE COPY with Options ... 3");
  PrintAt(8, 10, "OUTPUT of HELP FILE >HELP.TXT< to SCREEN .................. 4");
  PrintAt(9, 10, "OUTPUT of DOCUMENTATION FILE <QUARVELO.DOC> to SCREEN ..... 5");
  PrintAt(10, 10, "OUTPUT of ANY FILE as HEX-DUMP to SCREEN .................. 6");
  PrintAt(12, 43, "CHOICE  [>0< to QUIT]  ... ");
  DrawCenteredBox(1, 13, 70);
  // The rule fills columns 6 to 74; the two junction glyphs then overwrite column 6 and add column
  // 75, where they meet the sides of the 70-column box.
  std::string divider;
  for (int i = 0; i < 69; ++i) divider += "═"_cp;
  PrintAt(3, 6, divider);
  PrintAt(3, 6, "╠"_cp);
  PrintAt(3, 75, "╣"_cp);
  DrawLowerBox(s.cBright + s.cRed);
  PrintAt(16, 34, "FAST METHOD :");
  PrintAt(17, 21, "LIST any ASCII FILE without Options");
  PrintAt(18, 21, "- no LINE NUMBERS and other Options");
  PrintAt(19, 24, "- no REFORMATING before OUTPUT");
  PrintAt(23, 21, " <SPACE> for FAST METHOD or ENTER NUMER! ");
}

// Only the echo is changed to upper case; the caller gets the key as it was pressed. Extended keys
// and control codes are returned without an echo, as they have no character to show.
Key ReadChoice() {
  const ShellState& s = Shell();
  TheScreen().Locate(12, 70);
  BlockCursor();
  const Key key = ReadKey();
  Color(s.cBright + s.cBrown, s.cRed);
  if (!key.extended && key.code >= 32) {
    PrintAt(12, 70, std::string(1, UpperChar(static_cast<char>(key.code))));
  }
  HideCursor();
  return key;
}

void QuickListing(const std::string& name) {
  ViewFile(name, {.decoration = CallMode::kQuickListing});
}

// The installed copy of a document, in DOS form; empty when there is none.
std::string InstalledDocument(const std::string& name) {
  // The name is converted to DOS form first, because FileExists and the viewer take names in that
  // form.
  const std::string& dir = InstalledDocumentDirectory();
  if (dir.empty()) return "";
  const std::string dosName = DosFormOfHostPath(dir + "/" + name);
  return FileExists(dosName) ? dosName : "";
}

void ListDocument(const std::string& name) {
  ShellState& s = Shell();
  // Set before the viewer starts, because its title shows this slot. An installed copy is
  // therefore listed under its plain name, without its directory. When neither place has the
  // document, the slot is emptied again.
  s.sourceName = name;
  if (FileExists(name)) {
    QuickListing(name);
    return;
  }
  if (const std::string installed = InstalledDocument(name); !installed.empty()) {
    QuickListing(installed);
    return;
  }
  s.sourceName.clear();
  PrintAt(16, 21, " FILE NOT FOUND in active DIRECTORY! ");
  PressAnyKey(":");
}

void FastMethod() {
  const ShellState& s = Shell();
  Color(s.warnFore, s.warnBack);
  PrintAt(18, 29, " FAST METHOD is CHOSEN! ");
  ChooseSourceFile();
  // s refers to the shared state, so it already shows the name ChooseSourceFile has just stored.
  // An empty name means that nothing was chosen, and the run ends without output.
  if (!s.sourceName.empty()) QuickListing(s.sourceName);
}

bool AskBinary() {
  const ShellState& s = Shell();
  DrawLowerBox(s.cBright + s.cBrown);
  PrintAt(16, 29, "HANDLE FILE as");
  PrintAt(17, 34, "- ASCII FILE ..... A");
  PrintAt(18, 34, "- BINARY FILE .... B");
  PrintAt(19, 29, "INPUT >A< or >B< ... :   ");
  Color(s.cBlack, s.cWhite);
  TheScreen().Locate(19, 53);
  const Key key = ReadKey();
  // Every key but B counts as A. The letter printed afterwards shows the decision, not the key
  // pressed.
  const bool binary = key.IsPlain('B') || key.IsPlain('b');
  TheScreen().Print(binary ? "B" : "A");
  return binary;
}

// Empties the slots that named this run's work files; the files go with their claims.
void ForgetWorkFiles() {
  // Slots are emptied only when they hold a work file's name, so a copy name the user typed stays
  // for later operations.
  ShellState& s = Shell();
  if (s.lastSourceName == kTempListFormatted) s.lastSourceName.clear();
  if (s.copyName == kTempFile || s.copyName == kTempList) s.copyName.clear();
}

// Callers run this while their WorkFile objects still exist, so the files are closed before the
// claims on them end. Print-outs and new copies wait for a key to keep their last message
// readable; a screen listing needs no such pause.
void EndFormattedRun(int choice) {
  CloseAllFiles();
  HideCursor();
  if (choice == kPrinter || choice == kNewFile) PressAnyKey("*");
  ForgetWorkFiles();
}

void SendLinesToPrinter(const std::string& name, ByteWriter& printer) {
  // The order of these three matters: each refers to the one before, and they are destroyed in
  // reverse, so the reader outlives the read-ahead that uses it.
  const auto copy = OpenInput(name);
  const auto ahead = std::make_unique<ReadAhead>(*copy);
  LineViews<ReadAhead> lines(*ahead);
  WriteBehindWith(printer, [&](WriteBehind& out) {
    std::string_view line;
    while (lines.Next(line)) {
      out.AppendSlackLine(line);
      // Looking for ESC after each line lets the user break off a long print-out between lines.
      CheckEsc();
    }
  });
}

void PrintBinaryCopy() {
  const ShellState& s = Shell();
  // CountLines closes all files, so the count is taken before the printer is opened.
  const std::int64_t count = CountLines(s.copyName);
  PressAnyKey("PRINTER FILE contains " + std::to_string(count) + " LINES");
  BlankRow(24);
  PrintAt(24, 10, "OUTPUT FILE to PRINTER");
  if (AskYesNo(1) != 1) return;
  const auto printer = OpenPrinter();
  SendLinesToPrinter(s.copyName, *printer);
  // Code 12 is a form feed, which ejects the last page.
  printer->Put(12);
  printer->Close();
  PrintAt(24, 10, "FILE >" + s.sourceName + "< PRINTED!");
}

void ListBinaryCopy() {
  ShellState& s = Shell();
  BlankRow(24);
  PrintAt(24, 24, "FILE will be REFORMATED for the SCREEN");
  s.lastSourceName = kTempListFormatted;
  // The stripped list goes through a second copy that makes it fit for the viewer. Control codes
  // become symbols, and with stopAtEof at 0 a code 26 inside the binary data does not cut the
  // listing short.
  ReformatCopyOptions options;
  options.codeMode = 1;
  options.stopAtEof = 0;
  const ReformatCopyResult copied = ReformatCopy(kTempList, kTempListFormatted, options);
  ViewFile(kTempListFormatted, {.lastLine = copied.linesInCopy});
}

void RunBinary(int choice) {
  ShellState& s = Shell();
  if (choice == kNewFile) {
    PrintAt(23, 20, " CHOOSE your own OPTIONS (Yes/No) ");
    Color(s.cBlack, s.cWhite);
    TheScreen().Print(" ");
    const Key key = ReadKey();
    // Y hands the whole job to RemoveUnprintables with its own questions; any other key goes on
    // below with the fixed settings.
    if (key.IsPlain('Y') || key.IsPlain('y')) {
      TextColor();
      TheScreen().Clear();
      Color(s.warnFore, s.warnBack);
      PrintAt(5, 21, " OPTIONS for REFORMATING of a BINARY FILE ");
      TextColor();
      RemoveUnprintables();
      return;
    }
  }
  ChooseSourceFile();
  if (s.sourceName.empty()) return;
  // Declared outside the branches so that the claims last until EndFormattedRun has finished. They
  // stay empty for a new file, because that copy belongs to the user and must remain.
  std::optional<WorkFile> list;
  std::optional<WorkFile> formatted;
  if (choice == kNewFile) {
    AskCopyName();
    if (s.copyName.empty() || AskYesNo(2) != 1) return;
  } else {
    list.emplace(kTempList);
    // Only a screen listing makes the second, reformatted copy.
    if (choice == kScreen) formatted.emplace(kTempListFormatted);
    s.copyName = kTempList;
  }
  // Any other result means that there is no list to put out; the run then skips the output but
  // still closes its files and clears its slots.
  if (RemoveUnprintablesFor(CallMode::kUnprintablesListing) == CallMode::kUnprintablesListed) {
    if (choice == kNewFile) {
      BlankRow(24);
      PrintAt(24, 10, "FILE >" + s.copyName + "< created!");
    } else if (choice == kPrinter) {
      PrintBinaryCopy();
    } else {
      ListBinaryCopy();
    }
  }
  EndFormattedRun(choice);
}

void DrawControlScreen() {
  DrawControlHead(27, " CONTROL of FILE OPERATIONS ");
  TheScreen().Locate(7, 1);
}

void AskLineLength(OutputOptions& o) {
  Screen& screen = TheScreen();
  const int row = screen.Row();
  PrintAt(row, 10, "ENTER LENGTH of LINE    (10-9999) : ");
  // This text has the same 12 characters as the "(10-9999) : " it covers from column 34, so the
  // input position stays the same for both prompts.
  if (o.choice == kScreen) PrintAt(row, 34, "(10 - 80) : ");
  std::int64_t length = ToInt32(ReadDigits(""));
  // Zero counts as no answer and gives 80, while other values are moved to the nearest limit: 5
  // becomes 10 and 12000 becomes 9999. For the screen, 200 becomes 80, the width of a row.
  if (length <= 0) length = 80;
  length = std::clamp<std::int64_t>(length, 10, 9999);
  if (o.choice == kScreen) length = std::min<std::int64_t>(length, 80);
  o.copy.lineLength = length;
  Blanks(row, 2, 78);
  const bool onScreen = o.choice == kScreen && length == 80;
  PrintAt(row, 13,
          std::string("MAXIMAL LINE LENGTH") + (onScreen ? " on SCREEN" : "") + " is >" +
              ListForm(length) + "<");
  screen.NewLine();
}

// A line of the range dialogue on a row of its own.
void RangeLine(int col, std::string_view text) {
  Screen& screen = TheScreen();
  Blanks(screen.Row(), 1, 80);
  PrintAt(screen.Row(), col, text);
}

std::int64_t AskRangeBound(int col, std::string_view label) {
  const ShellState& s = Shell();
  Color(s.cBrightWhite, s.cBlack);
  RangeLine(col, label);
  const int row = TheScreen().Row();
  Color(s.cBlack, s.cWhite);
  // Paints a field of 7 columns, 37 to 43, and starts the input one column inside it.
  Blanks(row, 37, 7);
  TheScreen().Locate(row, 38);
  return ToInt32(ReadDigits(""));
}

void AskRange(OutputOptions& o) {
  const ShellState& s = Shell();
  Screen& screen = TheScreen();
  HideCursor();
  Color(s.warnFore, s.warnBack);
  screen.NewLine();
  // The row is kept so that the line count can later replace the waiting message, which is shown
  // because counting a large file takes time.
  const int countRow = screen.Row();
  RangeLine(27, "CALCULATING NUMBER of LINES");
  screen.NewLine();
  screen.NewLine();
  RangeLine(27, "...... PLEASE, WAIT .......");
  const std::int64_t count = CountLines(s.sourceName);
  screen.Locate(countRow, 1);
  // 22 is the 18 characters of fixed text plus 4 columns for the number; a longer number moves the
  // line slightly off centre.
  const int col = CenteredColumn(s.sourceName.size() + 22);
  RangeLine(col, "LINES in FILE <" + s.sourceName + "> :" + ListForm(count));
  screen.NewLine();
  screen.NewLine();
  Color(s.cBrightWhite, s.cBlack);
  RangeLine(11, "ENTER RANGE for OUTPUT:");
  screen.NewLine();
  std::int64_t first = AskRangeBound(21, "starting LINE #");
  std::int64_t last = AskRangeBound(24, "up to LINE #");
  // Swapping comes before limiting, so a range typed backwards works: 50 and 10 in a file of 30
  // lines become 10 to 50 and then 10 to 30.
  if (first > last) std::swap(first, last);
  for (std::int64_t* bound : {&first, &last}) {
    // The lower limit is applied first, so in a file without lines both bounds end at 0, and
    // RunAscii then reports that there are no such lines.
    if (*bound < 1) *bound = 1;
    if (*bound > count) *bound = count;
  }
  o.copy.firstLine = first;
  o.copy.lastLine = last;
  TextColor();
  screen.Locate(screen.Row() - 1, 1);
  Blanks(screen.Row(), 2, 78);
  PrintAt(screen.Row(), 20, "OUTPUT of LINE #" + ListForm(first) + "-" + ListForm(last));
  screen.NewLine();
}

void AskAsciiOptions(OutputOptions& o) {
  if (AskAt(4, "ADD LINE NUMBERS", 0) == 1) {
    // Mode 1 numbers every line, mode 2 leaves empty lines without a number, and 0 means no
    // numbers.
    o.copy.lineNumberMode = AskAt(6, "Also to EMPTY LINES", 1) == 1 ? 1 : 2;
  }
  if (AskAt(4, "REPLACE PRINTER CODE with {ASCII CODE #}", 0) == 1) o.copy.codeMode = 2;
  // The viewer must know what the copy already contains, so the two answers are combined into one
  // listing mode. With neither option the mode stays kIdle, which gives plain lines.
  if (o.choice == kScreen) {
    const bool numbers = o.copy.lineNumberMode != 0;
    if (o.copy.codeMode == 2) {
      o.listing = numbers ? CallMode::kNumberedBracedListing : CallMode::kBracedListing;
    } else if (numbers) {
      o.listing = CallMode::kNumberedListing;
    }
    o.copy.bracesToBrackets = o.copy.codeMode == 2;
  }
  if (o.copy.codeMode == 0) {
    if (AskAt(4, "PRINTER CODE as SYMBOL:  EOF ▌, TAB ▀, FF ▄, others °"_cp, 1) == 1)
      o.copy.codeMode = 1;
    if (o.copy.codeMode == 0) {
      Screen& screen = TheScreen();
      PrintAt(screen.Row(), 6, "NO OUTPUT of CODE < 32 EXCEPT for <TAB> [Changed to SPACES].");
      screen.NewLine();
    }
  }
  // Both answers share spaceMode, so they exclude each other. Dividing words is offered only while
  // leading spaces stay and control codes appear as symbols.
  if (AskAt(4, "REMOVE SPACES at BEGINNING of LINE", 0) == 1) {
    o.copy.spaceMode = 1;
  } else if (o.copy.codeMode == 1 && AskAt(4, "DIVIDE WORDS at END of LINE", 0) == 1) {
    o.copy.spaceMode = 2;
  }
  if (AskAt(4, "PUT LENGTH of LINE to 80", 1) == 0) AskLineLength(o);
  if (AskAt(4, "OUTPUT only a certain NUMBER of Lines", 0) == 1) {
    AskRange(o);
  } else {
    o.copy.stopAtEof = AskAt(4, "STOP OUTPUT at first <EOF> SIGN [CODE 26]", 1);
    o.copy.firstLine = 1;
    o.copy.lastLine = 0;
  }
}

// "FILE <name> READY!" and the last chance to quit; false for Q.
bool ConfirmReady() {
  const ShellState& s = Shell();
  Color(s.cBright + s.cBrown, s.cBlack);
  Blanks(24, 1, 80);
  HideCursor();
  PrintCentered(24, "FILE <" + s.sourceName + "> READY!");
  PressAnyKey("PUSH any KEY *** >Q< to QUIT ");
  const Key key = ReadKey();
  return !(key.IsPlain('Q') || key.IsPlain('q'));
}

void PrintTitleRule(ByteWriter& printer, std::string_view utf8) {
  std::string rule;
  // Each glyph is converted to its single code page byte, so the rule is 78 bytes and 78 columns
  // wide.
  for (int i = 0; i < 78; ++i) rule += Cp(utf8);
  printer.WriteLine(rule);
}

void PrintAsciiCopy(const OutputOptions& o, const ReformatCopyResult& copied) {
  const ShellState& s = Shell();
  TheScreen().ShowCursor(true);
  // The title question comes before the printer is opened, so nothing is sent until the user has
  // answered and confirmed the paper.
  PrintAt(20, 7, "ADD TITEL to PRINTOUT");
  const bool title = AskYesNo(1) == 1;
  if (o.copy.lineLength > 80) {
    PrintAt(12, 23, "MAXIMAL LINE NUMBER has been set to" + ListForm(o.copy.lineLength));
    PrintAt(13, 24, "In Case of Trouble, set it to <80> !");
  }
  HideCursor();
  PrintAt(24, 7, "File <" + s.sourceName + "> will be PRINTED");
  PressAnyKey("SWITCH PRINTER ON and provide PAPER!");
  const auto printer = OpenPrinter();
  const std::string indent(20, ' ');
  if (title) {
    PrintTitleRule(*printer, "═");
    printer->WriteLine(indent + "FILE <" + s.sourceName + ">");
    PrintTitleRule(*printer, "─");
    // The last line is taken from the copy's result, because the option holds 0 when the whole
    // file was asked for.
    printer->WriteLine(indent + "LINE #" + ListForm(o.copy.firstLine) + "-" +
                       ListForm(copied.lastLine));
    if (o.copy.codeMode == 2) printer->WriteLine(indent + "CODE <32 in BRACKETS {}");
    if (o.copy.lineNumberMode != 0) printer->WriteLine(indent + "LINE NUMBERS ADDED!");
    PrintTitleRule(*printer, "─");
  }
  SendLinesToPrinter(s.copyName, *printer);
  if (title) {
    PrintTitleRule(*printer, "═");
    // The closing form feed belongs to the title frame; a print-out without a title ends right
    // after its last line.
    printer->Write("\r\n\x0c");
  }
  printer->Close();
  BlankRow(24);
  PrintAt(24, 31, "OUTPUT to PRINTER done!");
}

void PutOutAsciiCopy(const OutputOptions& o, const ReformatCopyResult& copied) {
  const ShellState& s = Shell();
  if (o.choice == kScreen) {
    ViewFile(s.copyName, {.lastLine = copied.linesInCopy, .decoration = o.listing});
  } else if (o.choice == kPrinter) {
    PrintAsciiCopy(o, copied);
  } else {
    PrintAt(12, 8, "FILE >" + s.copyName + "< created!");
  }
}

void RunAscii(OutputOptions& o) {
  ShellState& s = Shell();
  ChooseSourceFile();
  if (s.sourceName.empty()) return;
  // Keeps the claim on the work file until the viewer or the printer has read it; a new file needs
  // none, as the user keeps the copy.
  std::optional<WorkFile> temp;
  if (o.choice == kNewFile) {
    AskCopyName();
    if (s.copyName.empty() || AskYesNo(2) != 1) return;
    TheScreen().NewLine();
  } else {
    temp.emplace(kTempFile);
    s.copyName = kTempFile;
    DrawControlScreen();
  }
  AskAsciiOptions(o);
  if (!ConfirmReady()) return;
  const ReformatCopyResult copied = ReformatCopy(s.sourceName, s.copyName, o.copy);
  TextColor();
  // Clears the questions before any output messages are placed on these rows.
  for (int row = 6; row <= 24; ++row) Blanks(row, 1, 80);
  // A range in a file without lines leaves nothing to copy.
  if (!copied.ran) {
    ShowNoSuchLines();
  } else {
    PutOutAsciiCopy(o, copied);
  }
  EndFormattedRun(o.choice);
}

void RunFormatted(int choice) {
  const ShellState& s = Shell();
  // The file type is asked first because the two paths differ from the start: binary files are
  // stripped of unprintable bytes, while ASCII files go through the option questions.
  const bool binary = AskBinary();
  Color(s.cBright + s.cBrown, s.cBlack);
  if (binary) {
    PrintAt(2, 22, "OUTPUT of BINARY FILE as ASCII-TEXT");
    RunBinary(choice);
  } else {
    PrintAt(2, 31, "OUTPUT of ASCII FILE");
    OutputOptions o;
    o.choice = choice;
    RunAscii(o);
  }
}

void Dispatch(const Key& key) {
  // An extended key becomes '\0', which matches no digit and so starts the fast method, as SPACE
  // does. Only '0' leaves without doing anything.
  const char c = key.extended ? '\0' : static_cast<char>(key.code);
  if (c == '4') {
    ListDocument("HELP.TXT");
  } else if (c == '5') {
    ListDocument("QUARVELO.DOC");
  } else if (c == '6') {
    HexDump();
  } else if (c >= '1' && c <= '3') {
    RunFormatted(c - '0');
  } else if (c != '0') {
    FastMethod();
  }
}

}  // namespace

std::string& InstalledDocumentDirectory() {
  // The directory is looked up once, on the first call. Returning a reference lets a caller
  // replace it for all later look-ups.
  static std::string dir = ProgramDocumentDirectory();
  return dir;
}

void FileOutput() {
  DrawMenu();
  const Key key = ReadChoice();
  TextColor();
  for (int row = 15; row <= 24; ++row) Blanks(row, 2, 78);
  try {
    Dispatch(key);
  } catch (...) {
    // When control arrives here, the WorkFile objects of the run are already destroyed, so the
    // slots must not go on naming their files. The exception then travels on to the caller.
    ForgetWorkFiles();
    throw;
  }
}

}  // namespace qv
