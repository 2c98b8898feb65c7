/*
 * Asks for the settings of a data-bank conversion on a text screen, then for the files, and runs
 * the converter that suits the choice. The answers gather in one settings value, which AskSettings
 * hands on only when no question was left or cancelled. Choices 1 and 2 go to the delimited
 * converter, choices 3 to 5 to the fixed-position functions; each group gets its own options built
 * from those settings. The order counts: the number of fields comes first, because the later
 * questions loop over it or show it, and files are opened only after the confirmation. Progress
 * callbacks carry the Esc check into the running conversion.
 */
#include <optional>
#include <vector>

#include "code_tools/data_bank_tools.h"
#include "code_tools/delimited_records.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/code_string.h"
#include "shell/file_naming.h"
#include "shell/processing_frame.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

constexpr int kMostFields = 9999;
// Caps positions and numbers of signs as well as lengths, since all three are read through
// ReadEntry.
constexpr int kMostLength = 9999;

// Choice 6 runs as choice 1 with variable output.
enum Choice { kMeasured = 1, kTyped = 2, kFromSdf = 3, kRearranged = 4, kFromRandom = 5 };

// What is filled in depends on the choice: length for 2 to 5, type for 2 only, position for 3 and
// 4, signs for 4 only. The rest stays 0, and choice 1 leaves whole entries at 0 because it skips
// the structure questions.
struct FieldEntry {
  int length = 0;
  int type = 0;
  int position = 0;
  int signs = 0;
};

struct DataBankSettings {
  // From 1 to 5 once the menu questions have succeeded; a typed 6 has become 1 with variableOutput
  // set by then.
  int choice = 0;
  std::vector<FieldEntry> fields;
  std::string oldFieldDelimiter;
  std::string oldRecordDelimiter;
  std::string newFieldDelimiter;
  std::string newRecordDelimiter;
  // Set by menu choice 6 and by choice 3, but taken back when the new field delimiter is empty.
  bool variableOutput = false;
  bool cleaning = false;
  bool presume = false;
  bool leftAdjust = false;      // choice 1
  bool controlToBlank = false;  // choice 5
  bool quoteEveryField = false;
  bool trailingDelimiter = true;
};

// A row in cBrightWhite on the given background across the screen, with text at col.
void DrawBand(int back, int col, std::string_view text) {
  const ShellState& s = Shell();
  Screen& screen = TheScreen();
  Color(s.cBrightWhite, back);
  const int row = screen.Row();
  Blanks(row, 1, 80);
  PrintAt(row, col, text);
  Color(s.textFore, s.textBack);
}

void ClearScreen() {
  const ShellState& s = Shell();
  Color(s.textFore, s.textBack);
  TheScreen().Clear();
}

void DrawMenu() {
  const ShellState& s = Shell();
  ClearScreen();
  Color(s.cBrightWhite, s.cMagenta);
  PrintAt(3, 29, "  ASCII DATA BANK TOOLS ");
  DrawCenteredBox(2, 4, 26);
  PressAnyKey("HELP in >HELP.TXT<: ANALYSE CODE with HEX-DUMP and DATA with RULER!");
  Color(s.textFore, s.textBack);
  PrintAt(6, 5, "CHANGE FIELDS of VARIABLE LENGTH into FIELDS of FIXED LENGTH:");
  const std::string leader(56, '.');
  // The dots are printed first and the text over their start, so only the rest shows: the first
  // text fills columns 10 to 50 and leaves dots from 51 to 65.
  PrintAt(7, 10, leader);
  PrintAt(7, 10, "- AUTOMATIC CALCULATION of FIELD LENGTHS ");
  PrintAt(7, 70, "1");
  PrintAt(8, 10, leader);
  PrintAt(8, 10, "- MANUAL INPUT of FIELD LENGTHS and TYPE ");
  PrintAt(8, 70, "2");
  constexpr std::string_view kLines[] = {
      "CHANGE STANDARD DATA FORMAT into VARIABLE LENGTH or \"RANDOM\" ",
      "RE-ARRANGE FIELDS in STANDARD DATA FORMAT (SDF) DATA BASE (DB) ",
      "INPUT FIELD and RECORD DELIMITERS into \"RANDOM\" DATA BASE (DB) ",
      "CHANGE FIELD and RECORD DELIMITERS in any VARIABLE LENGTH DB ",
  };
  for (int k = 0; k < 4; ++k) {
    PrintAt(10 + 2 * k, 5, kLines[k]);
    // The digit follows from the place in kLines: k = 0 gives "3" on row 10, k = 3 gives "6" on
    // row 16. Changing the order of the texts would therefore make them disagree with the Choice
    // values.
    PrintAt(10 + 2 * k, 70, std::string(1, static_cast<char>('3' + k)));
  }
}

// The choice 1-6, or 0 to leave.
int ReadChoice() {
  PrintAt(18, 40, std::string(26, '.'));
  PrintAt(18, 36, "CHOICE  (1-6) ");
  for (;;) {
    TheScreen().Locate(18, 70);
    const Key key = ReadKey();
    // Keys that are not digits count as 0, so they leave the menu just as "0" does; 7, 8 and 9
    // only make the loop wait for another key.
    const int value = !key.extended && key.code >= '0' && key.code <= '9' ? key.code - '0' : 0;
    if (value < 1) return 0;
    if (value > 6) continue;
    PrintAt(18, 69, ListForm(value));
    return value;
  }
}

// The menu's questions; false to leave without a message.
bool AskChoiceAndFields(DataBankSettings& d) {
  DrawMenu();
  d.choice = ReadChoice();
  if (d.choice == 0) return false;
  if (d.choice == 6) {
    // Rewritten before the questions below, so that a typed 6 also gets the left-adjust question
    // of choice 1.
    d.choice = kMeasured;
    d.variableOutput = true;
  }
  Screen& screen = TheScreen();
  screen.Locate(20, 5);
  int n = ReadNumber("NUMBER of FIELDS in RECORD  [<0>=QUIT] (1-9999) : ");
  if (n < 1) return false;
  // At least one entry is guaranteed here, which the converters need: ConvertRandomToDelimited
  // reads the first field's length without looking whether there is one. Numbers above the limit
  // are cut to 9999 rather than refused.
  d.fields.assign(static_cast<std::size_t>(n > kMostFields ? kMostFields : n), FieldEntry{});
  if (d.choice == kFromRandom) {
    screen.Locate(22, 5);
    d.controlToBlank = AskAt(5, "REPLACE all CODES < 32 with SPACES", 1) == 1;
  } else if (d.choice == kMeasured) {
    screen.Locate(22, 5);
    d.leftAdjust = AskAt(5, "PUT all SIGNS LEFT-adjusted into FIELD", 1) == 1;
  }
  return true;
}

// Reads a number at (row, col) and shows it again at col - 1 in list form followed by blanks;
// the row is taken again after the line end, which may have scrolled the screen.
int ReadEntry(int col, int blanks, int& row) {
  Screen& screen = TheScreen();
  screen.Locate(row, col);
  int value = ReadNumber("");
  row = screen.Row() - 1;
  // Only the upper limit is applied here. Values below 1 are returned as typed, because the
  // callers take them as the sign to cancel.
  if (value > kMostLength) value = kMostLength;
  PrintAt(row, col - 1, ListForm(value) + std::string(static_cast<std::size_t>(blanks), ' '));
  return value;
}

void DrawStructureHead(const DataBankSettings& d) {
  const ShellState& s = Shell();
  Screen& screen = TheScreen();
  ClearScreen();
  Color(s.warnFore, s.warnBack);
  Blanks(1, 1, 80);
  // Choices 3 and 5 describe fields as they lie in the source; for 2 and 4 the lengths are those
  // of the fields to be written.
  const bool old = d.choice == kFromSdf || d.choice == kFromRandom;
  PrintAt(1, 24, std::string("INPUT ") + (old ? "OLD original" : "NEW") + " DATA STRUCTURE:");
  Color(s.textFore, s.textBack);
  PrintAt(2, 10,
          "Maximum FIELD LENGTH is 9999; Number of FIELDS:" +
              ListForm(static_cast<long long>(d.fields.size())));
  screen.NewLine();
  if (d.choice == kTyped) {
    PrintLineAt(10, "FIELD TYPE # :      NOT FORMATED = 0 (TRIMMED if too long)");
    PrintLineAt(11, "ALL SIGNS allowed LEFT-adjusted = 1 ; RIGHT-adjusted = 2");
    PrintLineAt(15, "NUMBERS ONLY  LEFT-adjusted = 3 ; RIGHT-adjusted = 4");
  }
  screen.NewLine();
}

// One field's entries on its rows; false when a value below 1 cancels.
bool EnterField(const DataBankSettings& d, int i, FieldEntry& f) {
  Screen& screen = TheScreen();
  int row = screen.Row();
  PrintAt(row, 5, " " + std::to_string(i) + ". FIELD:");
  PrintAt(row, 17, "FIELD LENGTH =");
  f.length = ReadEntry(32, 30, row);
  // The converters rely on lengths from 1. If all were 0, the loop in ConvertRandomToDelimited
  // would take no bytes and not advance.
  if (f.length < 1) return false;
  if (d.choice == kTyped) {
    PrintAt(row, 45, "TYPE # :");
    screen.Locate(row, 54);
    const Key key = ReadKey();
    // Any key other than 1 to 4 selects type 0, so this entry can't cancel the dialog, unlike the
    // numbers around it.
    f.type = !key.extended && key.code >= '1' && key.code <= '4' ? key.code - '0' : 0;
    PrintAt(row, 53, ListForm(f.type));
  }
  if (d.choice == kFromSdf || d.choice == kRearranged) {
    screen.Locate(row, 1);
    screen.NewLine();
    // Read again after the line end instead of adding 1 to row, since a scroll at the bottom
    // leaves the cursor on the same row number.
    row = screen.Row();
    PrintAt(row, 8, "DATA in FILE start at LINE POSITION:");
    f.position = ReadEntry(45, 10, row);
    // Positions count from 1. Slice subtracts 1 and converts to an unsigned number, so a 0 would
    // point far behind the line's end and give an empty field.
    if (f.position < 1) return false;
    if (d.choice == kRearranged) {
      PrintAt(row, 52, "Number of SIGNS:");
      f.signs = ReadEntry(70, 5, row);
      if (f.signs < 1) return false;
    }
  }
  screen.Locate(row, 1);
  screen.NewLine();
  return true;
}

// kLeave ends the dialog silently, while kCancel makes AskSettings show the cancellation message
// first.
enum class Outcome { kGoOn, kLeave, kCancel };

Outcome EnterStructure(DataBankSettings& d) {
  // An answer other than 1 or 2 starts the whole structure again from the first field, and the new
  // entries overwrite the old ones.
  for (;;) {
    DrawStructureHead(d);
    for (std::size_t i = 0; i < d.fields.size(); ++i) {
      if (!EnterField(d, static_cast<int>(i + 1), d.fields[i])) return Outcome::kCancel;
    }
    TheScreen().NewLine();
    const int answer = AskAt(10, "ALRIGHT to PROCEED [>Q< to QUIT]", 2);
    if (answer == 2) return Outcome::kLeave;
    if (answer == 1) return Outcome::kGoOn;
  }
}

// The old delimiters; false after a missing field delimiter has cancelled.
bool AskOldDelimiters(DataBankSettings& d) {
  const ShellState& s = Shell();
  Screen& screen = TheScreen();
  ClearScreen();
  DrawBand(s.cMagenta, 19, "INPUT OLD FIELD DELIMITER [END-of-FIELD MARK]:");
  d.oldFieldDelimiter = AskCodeString();
  screen.NewLine();
  if (d.oldFieldDelimiter.empty()) {
    PrintLineAt(10, "DELIMITER missing!    [e.g. <EOL> = <13>+<10>]");
    return false;
  }
  if (d.oldFieldDelimiter.size() == 1) {
    PrintLineAt(5, "DELIMITER between QUOTATION MARKS will NOT be considered!");
    screen.NewLine();
  }
  PrintLineAt(13, "REPLACE <TAB> + CODE >255< with <SPACE>");
  d.cleaning = AskAt(20, "and ELIMINATE CODE < 32 if WITHIN FIELD", 1) == 1;
  ClearScreen();
  DrawBand(s.cCyan, 17, "INPUT old RECORD DELIMITER  [END-of-RECORD MARK]:");
  d.oldRecordDelimiter = AskCodeString();
  screen.NewLine();
  const std::string n = ListForm(static_cast<long long>(d.fields.size()));
  PrintLineAt(19, n + "FIELD(s) per RECORD");
  screen.NewLine();
  if (d.oldRecordDelimiter.empty()) {
    // Without a record delimiter nothing in the source marks a record's end, so the number of
    // fields has to decide it and the question is skipped.
    d.presume = true;
  } else {
    PrintLineAt(5, "IF after maximum of" + n + "FIELD(s) the RECORD DELIMITER");
    d.presume = AskAt(10, "is missing, PRESUME it is PRESENT", 0) == 1;
  }
  return true;
}

// Called only with a new field delimiter of exactly one code, so reading its first character is
// valid. WriteSdfRecord uses the same condition to decide whether fields are quoted at all.
void AskQuoting(DataBankSettings& d) {
  Screen& screen = TheScreen();
  screen.NewLine();
  PrintLineAt(10, "Preexisting QUOTATION MARKS are REPLACED by >'<");
  // When the delimiter is itself a double quote, enclosing marks would look like delimiters;
  // quoteEveryField stays false and the question is not put.
  if (d.newFieldDelimiter[0] == '"') {
    PressAnyKey("*");
    return;
  }
  PrintLineAt(5, "QUOTATION MARKS are put around FIELD if DELIMITER is PART of TEXT");
  screen.NewLine();
  d.quoteEveryField = AskAt(5, "PUT QUOTATION MARKS around every FIELD", 0) == 1;
}

void AskNewDelimiters(DataBankSettings& d) {
  const ShellState& s = Shell();
  Screen& screen = TheScreen();
  ClearScreen();
  DrawBand(s.cMagenta, 16, "INPUT NEW FIELD DELIMITER  [END-of-FIELD MARK]:");
  screen.NewLine();
  PrintAt(screen.Row(), 25, "NUMBER of SIGNS = <0> : NO DELIMITER!");
  if (d.choice == kFromSdf) {
    d.variableOutput = true;
    screen.NewLine();
    screen.NewLine();
    PrintAt(screen.Row(), 12, "INPUT LENGTH of DELIMITERS as >0< if RANDOM DATA are wanted!");
  }
  d.newFieldDelimiter = AskCodeString();
  if (d.choice == kFromSdf && d.newFieldDelimiter.size() == 1) AskQuoting(d);
  // Trimmed fields with nothing between them could not be told apart: "AB " and "C  " would become
  // "ABC". This overrides the setting from menu choice 6 as well as the one made above.
  if (d.newFieldDelimiter.empty()) d.variableOutput = false;
  ClearScreen();
  DrawBand(s.cCyan, 18, "INPUT NEW RECORD DELIMITER  [END-of-RECORD MARK]:");
  screen.NewLine();
  PrintAt(screen.Row(), 10, "e.g. for <EOL> : LENGTH=2 and CODE <13>+<10>");
  d.newRecordDelimiter = AskCodeString();
  d.trailingDelimiter = true;
  // With both delimiters present the answer picks between "A;B;" and "A;B" before the record end.
  // Otherwise the flag stays true: an empty field delimiter writes nothing anyway, and without a
  // record delimiter the trailing one is all that parts a record from the next.
  if (!d.newFieldDelimiter.empty() && !d.newRecordDelimiter.empty()) {
    screen.NewLine();
    d.trailingDelimiter = AskAt(5, "SET FIELD DELIMITER also before RECORD DELIMITER", 1) == 1;
  }
}

// The status row, or nothing: cancelled dialogs return without a message, the confirmation with
// the cancellation message.
std::optional<int> ChooseFiles() {
  ChooseSourceFile();
  if (Shell().sourceName.empty()) return std::nullopt;
  AskCopyName();
  if (Shell().copyName.empty()) return std::nullopt;
  // Taken before the confirmation is asked, as the question may move the cursor.
  const int statusRow = TheScreen().Row();
  if (AskYesNo(2) != 1) {
    CancelOperation();
    return std::nullopt;
  }
  return statusRow;
}

// "<label> <source> : <unit> #", the count in list form and four blanks at column 9 of the status
// row, cursor off; then the Esc check.
class ConversionStatus {
 public:
  ConversionStatus(int row, std::string_view label, std::string_view unit, int offset = 0)
      : row_(row),
        offset_(offset),
        counter_(std::string(label) + " <" + Shell().sourceName + "> : " + std::string(unit) + " #",
                 std::string(5, ' ')) {}
  // The callback holds a pointer to this object, so the object must outlive the conversion that
  // calls it. An Esc trap raised in the check passes out through the converter, and the statements
  // after the conversion are then not reached.
  LineProgress Callback() {
    return [this](std::int64_t count) {
      HideCursor();
      counter_.Show(row_, 9, count + offset_);
      CheckEsc();
    };
  }

 private:
  int row_;
  int offset_;
  CounterText counter_;
};

DelimitedOptions DelimitedFrom(const DataBankSettings& d) {
  DelimitedOptions o;
  for (const FieldEntry& f : d.fields) o.fields.push_back({f.length, f.type});
  o.oldFieldDelimiter = d.oldFieldDelimiter;
  o.oldRecordDelimiter = d.oldRecordDelimiter;
  o.newFieldDelimiter = d.newFieldDelimiter;
  o.newRecordDelimiter = d.newRecordDelimiter;
  o.cleaning = d.cleaning;
  o.presume = d.presume;
  o.leftAdjust = d.leftAdjust;
  o.variableOutput = d.variableOutput;
  o.trailingDelimiter = d.trailingDelimiter;
  return o;
}

FixedFieldOptions FixedFrom(const DataBankSettings& d) {
  FixedFieldOptions o;
  // The order must match the members of SdfField. For choice 5 position and signs go over as 0;
  // ConvertRandomToDelimited works from the lengths alone.
  for (const FieldEntry& f : d.fields) o.fields.push_back({f.length, f.position, f.signs});
  o.newFieldDelimiter = d.newFieldDelimiter;
  o.newRecordDelimiter = d.newRecordDelimiter;
  o.variableOutput = d.variableOutput;
  o.quoteEveryField = d.quoteEveryField;
  o.controlToBlank = d.controlToBlank;
  o.trailingDelimiter = d.trailingDelimiter;
  return o;
}

// One pass of the delimited conversion: every pass starts with the files opened afresh.
void RunPass(DelimitedPass pass, DelimitedOptions& o, int statusRow) {
  const ShellState& s = Shell();
  CloseAllFiles();
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  ConversionStatus status(statusRow, pass == DelimitedPass::kCalculate ? "CALCULATE" : "HANDLE",
                          "LINE");
  RunDelimitedPass(pass, o, *source, *copy, status.Callback());
  copy->Close();
}

void RunFixed(const DataBankSettings& d, int statusRow) {
  const ShellState& s = Shell();
  const FixedFieldOptions o = FixedFrom(d);
  auto source = OpenInput(s.sourceName);
  auto copy = OpenOutput(s.copyName);
  if (d.choice == kFromRandom) {
    // The record counter starts at 1 and is shown after every record.
    ConversionStatus status(statusRow, "Handle", "RECORD", 1);
    ConvertRandomToDelimited(o, *source, *copy, status.Callback());
  } else {
    // Choices 3 and 4 show no counter, so the "is handled..." text stays on the status row. When
    // choice 3 runs in threads, progress comes once a piece, and Esc is noticed only that often.
    const LineProgress escCheck = [](std::int64_t) { CheckEsc(); };
    if (d.choice == kFromSdf) {
      ConvertSdfToDelimited(o, *source, *copy, escCheck);
    } else {
      RearrangeSdf(o, *source, *copy, escCheck);
    }
  }
  copy->Close();
}

void RunConversion(const DataBankSettings& d, int statusRow) {
  if (d.choice == kMeasured || d.choice == kTyped) {
    DelimitedOptions o = DelimitedFrom(d);
    // Choice 1 reads the source twice, because its field lengths were not typed in and must be
    // known before the first record can be written.
    if (d.choice == kMeasured) {
      PrepareCalculation(o);
      RunPass(DelimitedPass::kCalculate, o, statusRow);
    }
    RunPass(DelimitedPass::kHandle, o, statusRow);
  } else {
    RunFixed(d, statusRow);
  }
}

// The settings of a run, or nothing when it was left or cancelled (with its message shown).
std::optional<DataBankSettings> AskSettings() {
  DataBankSettings d;
  if (!AskChoiceAndFields(d)) return std::nullopt;
  // Choice 1 has no structure to enter, as its lengths are calculated from the source.
  if (d.choice != kMeasured) {
    const Outcome outcome = EnterStructure(d);
    if (outcome == Outcome::kLeave) return std::nullopt;
    if (outcome == Outcome::kCancel) {
      CancelOperation();
      return std::nullopt;
    }
  }
  if (d.choice == kMeasured || d.choice == kTyped) {
    if (!AskOldDelimiters(d)) {
      CancelOperation();
      return std::nullopt;
    }
  }
  AskNewDelimiters(d);
  return d;
}

}  // namespace

void DataBankTools() {
  const std::optional<DataBankSettings> settings = AskSettings();
  // The message for a cancelled dialog, if there is one, has been shown already, so both early
  // returns stay silent.
  if (!settings) return;
  const std::optional<int> statusRow = ChooseFiles();
  if (!statusRow) return;
  const ShellState& s = Shell();
  BlankRow(*statusRow);
  HideCursor();
  PrintAt(*statusRow, 9, "FILE <" + s.sourceName + "> is handled...");
  RunConversion(*settings, *statusRow);
  CloseAllFiles();
  BlankRow(*statusRow);
  PrintAt(*statusRow, 9, "FILE <" + s.copyName + "> CREATED!");
  PressAnyKey("*");
}

}  // namespace qv
