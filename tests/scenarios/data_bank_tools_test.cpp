/*
 * Runs the data bank tools from scripted keys and checks what they leave behind: the screen, the
 * name of the way the run ended, and the copy OUT.TXT. A run stops where its keys give out, so a
 * test cuts the key string short to look at one screen and plays it to the end to look at the
 * copy. The key strings are put together from shared pieces for delimiters and files, in the order
 * in which the program asks. A question added or moved in the program therefore shifts every later
 * answer.
 */
#include "code_tools/data_bank_tools.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"

namespace qv::testing {
namespace {

// Adds a search by text to the scenario, for messages whose row the tests don't fix; a test takes
// the row it finds and checks its neighbours by offset.
class DataBank : public Scenario {
 protected:
  // Finds a text on the screen; the row, or 0.
  int RowWith(const std::string& text) const {
    // Screen rows count from 1 to 25, which leaves 0 free to mean not found. Callers check for a
    // row above 0 before they use it as a position.
    for (int r = 1; r <= 25; ++r) {
      if (Row(r).find(text) != std::string::npos) return r;
    }
    return 0;
  }
};

// The keys of a code string: the count, each code, and yes to "INPUT alright".
std::string Codes(const std::vector<int>& codes) {
  // For 13 and 10 this gives "2<CR>13<CR>10<CR>y". An empty list gives only "0<CR>", because no
  // question follows a count of zero; a y there would answer the next question instead.
  std::string keys = std::to_string(codes.size()) + "<CR>";
  for (const int code : codes) keys += std::to_string(code) + "<CR>";
  return codes.empty() ? keys : keys + "y";
}

// These constants call Codes while the program starts, so they must stay below it and need nothing
// from other source files.
const std::string kComma = Codes({44});
const std::string kCrLf = Codes({13, 10});
const std::string kSemicolon = Codes({59});
// Source, copy, its acceptance and the final yes.
std::string Files(const std::string& source) { return "k" + source + "<CR>OUT.TXT<CR>ay"; }

TEST_F(DataBank, MenuLeavesOnZeroOrALetterAndAsksAgainAboveSix) {
  // Without keys the run ends at the first wait, which leaves the untouched menu on the screen.
  Keys("");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(3, 29, 24), "  ASCII DATA BANK TOOLS ");
  EXPECT_EQ(Fore(3, 31), Shell().cBrightWhite);
  EXPECT_EQ(Back(3, 31), Shell().cMagenta);
  EXPECT_EQ(Text(2, 28, 1), "╔");
  EXPECT_EQ(Text(25, 7, 67), "HELP in >HELP.TXT<: ANALYSE CODE with HEX-DUMP and DATA with RULER!");
  EXPECT_EQ(Text(7, 10, 61), "- AUTOMATIC CALCULATION of FIELD LENGTHS ...............    1");
  EXPECT_EQ(Text(10, 5, 61), "CHANGE STANDARD DATA FORMAT into VARIABLE LENGTH or \"RANDOM\" ");
  EXPECT_EQ(Text(16, 70, 1), "6");
  EXPECT_EQ(Text(18, 36, 30), "CHOICE  (1-6) ................");
  Keys("0");
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
  Keys("x");
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
  // The 7 and the 9 are passed over and the 3 is taken, as the choice shown in row 18 proves. The
  // run then stops at the question for the number of fields.
  Keys("793");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(18, 69, 3), " 3 ");
  EXPECT_EQ(Text(20, 5, 50), "NUMBER of FIELDS in RECORD  [<0>=QUIT] (1-9999) : ");
  // The 3 is the menu choice and the 0 is the field count, which quits.
  Keys("30<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
  // Again the 3 is the choice, so the count read is 40000. It ends the run with error 6 instead of
  // a repeated question.
  Keys("340000<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "error 6");
}

TEST_F(DataBank, ChoiceOneMeasuresTheFields) {
  Given("IN.CSV", "a,bb\r\nccc,d\r\n");
  // In order: choice 1, 2 fields, the old field delimiter, a yes to cleaning up tabs and control
  // codes, the old record delimiter, a no to presuming a missing one, then the new delimiters and
  // the files.
  Keys("12<CR>y" + kComma + "y" + kCrLf + "n" + kSemicolon + kCrLf + "n" + Files("IN.CSV"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  // Each field is as wide as its longest value: "a" and "ccc" give 3, "bb" and "d" give 2. Shorter
  // values are filled up with spaces on the right.
  EXPECT_EQ(File("OUT.TXT"), "a  ;bb\r\nccc;d \r\n");
  // The run ends at the closing key wait, so the message is still on the screen. Eight spaces
  // before the F put its start in column 9.
  const int status = RowWith("FILE <OUT.TXT> CREATED!");
  ASSERT_GT(status, 0);
  EXPECT_EQ(Text(status, 1, 9), std::string(8, ' ') + "F");
  EXPECT_EQ(Text(25, 34, 14), "PRESS any KEY ");
}

TEST_F(DataBank, OldDelimiterScreens) {
  // This longer key string stops after the old record delimiter, at the question about a missing
  // one. The shorter one below stops one delimiter earlier, so the two runs show two consecutive
  // screens.
  Keys("12<CR>y" + kComma + "y" + kCrLf);
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(1, 17, 49), "INPUT old RECORD DELIMITER  [END-of-RECORD MARK]:");
  EXPECT_EQ(Back(1, 1), Shell().cCyan);
  // The lines below are checked relative to this row, so the block may move as a whole but must
  // keep its inner spacing.
  const int fields = RowWith(" 2 FIELD(s) per RECORD");
  ASSERT_GT(fields, 0);
  EXPECT_EQ(Text(fields, 19, 22), " 2 FIELD(s) per RECORD");
  EXPECT_EQ(Text(fields + 2, 5, 51), "IF after maximum of 2 FIELD(s) the RECORD DELIMITER");
  EXPECT_EQ(Text(fields + 3, 10, 33), "is missing, PRESUME it is PRESENT");
  Keys("12<CR>y" + kComma);
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  const int quotes = RowWith("DELIMITER between QUOTATION MARKS will NOT be considered!");
  ASSERT_GT(quotes, 0);
  EXPECT_EQ(Text(quotes + 2, 13, 39), "REPLACE <TAB> + CODE >255< with <SPACE>");
  EXPECT_EQ(Text(quotes + 3, 20, 39), "and ELIMINATE CODE < 32 if WITHIN FIELD");
  EXPECT_EQ(Text(1, 19, 46), "INPUT OLD FIELD DELIMITER [END-of-FIELD MARK]:");
  EXPECT_EQ(Back(1, 1), Shell().cMagenta);
}

TEST_F(DataBank, MissingOldFieldDelimiterCancels) {
  // A count of 0 for the old field delimiter cancels, since the fields couldn't be told apart. A
  // new field delimiter of length 0 is allowed, as the tests for choices 4 and 6 show.
  Keys("12<CR>y0<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_GT(RowWith("DELIMITER missing!    [e.g. <EOL> = <13>+<10>]"), 0);
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
}

TEST_F(DataBank, ChoiceTwoTakesLengthsAndTypes) {
  Given("IN.CSV", " 1'234.50,abc12\r\n");
  // The type is a single key without Enter. The run stops after the type of field 1, with the
  // second field still to be entered.
  Keys("22<CR>10<CR>4");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(1, 24, 26), "INPUT NEW DATA STRUCTURE: ");
  EXPECT_EQ(Fore(1, 1), Shell().warnFore);
  EXPECT_EQ(Text(2, 10, 50), "Maximum FIELD LENGTH is 9999; Number of FIELDS: 2 ");
  EXPECT_EQ(Text(3, 10, 58), "FIELD TYPE # :      NOT FORMATED = 0 (TRIMMED if too long)");
  EXPECT_EQ(Text(5, 15, 52), "NUMBERS ONLY  LEFT-adjusted = 3 ; RIGHT-adjusted = 4");
  EXPECT_EQ(Text(7, 5, 40), " 1. FIELD:  FIELD LENGTH = 10           ");
  EXPECT_EQ(Text(7, 45, 11), "TYPE # : 4 ");
  // The "48" here is two answers: type 4 for the first field, then length 8 for the second, which
  // gets type 3. The y accepts the structure.
  Keys("22<CR>10<CR>48<CR>3y" + kComma + "y" + kCrLf + "n" + kSemicolon + kCrLf + "n" +
       Files("IN.CSV") + "k");
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
  // Type 4 sets the eight characters of 1'234.50 to the right in 10 columns, so two spaces lead.
  // Type 3 keeps only the 12 of "abc12" and fills it up on the right to 8 columns.
  EXPECT_EQ(File("OUT.TXT"), "  1'234.50;12      \r\n");
}

TEST_F(DataBank, StructureEntryCancelsAndQuits) {
  // A field length of 0 cancels with the message, while Q at the confirmation below returns at
  // once without waiting for a key.
  Keys("21<CR>0<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  Keys("21<CR>5<CR>1q");
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
  // No asks again from the head; a length above 9999 is 9999, a type outside 1-4 is 0.
  Keys("21<CR>5<CR>1n12000<CR>9");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(7, 31, 6), " 9999 ");
  EXPECT_EQ(Text(7, 53, 3), " 0 ");
  EXPECT_EQ(Text(2, 10, 10), "Maximum FI");
  // The limit of 9999 doesn't catch every large length: 12000 is cut down to it, but 40000 ends
  // the run with error 6.
  Keys("21<CR>40000<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "error 6");
}

TEST_F(DataBank, ChoiceThreeQuotesFieldsHoldingTheComma) {
  Given("IN.SDF", "ab,c x\"y \r\n");
  // Each field takes a length and then its starting column: 5 signs from column 1 and 5 from
  // column 6.
  Keys("32<CR>5<CR>1<CR>5<CR>6<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(1, 24, 35), "INPUT OLD original DATA STRUCTURE: ");
  EXPECT_EQ(Text(5, 8, 42), "DATA in FILE start at LINE POSITION: 1    ");
  Keys("32<CR>5<CR>1<CR>5<CR>6<CR>y" + kComma);
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(1, 16, 47), "INPUT NEW FIELD DELIMITER  [END-of-FIELD MARK]:");
  EXPECT_EQ(Text(2, 25, 37), "NUMBER of SIGNS = <0> : NO DELIMITER!");
  EXPECT_EQ(Text(4, 12, 60), "INPUT LENGTH of DELIMITERS as >0< if RANDOM DATA are wanted!");
  const int quotes = RowWith("Preexisting QUOTATION MARKS are REPLACED by >'<");
  ASSERT_GT(quotes, 0);
  EXPECT_EQ(Text(quotes + 1, 5, 65),
            "QUOTATION MARKS are put around FIELD if DELIMITER is PART of TEXT");
  EXPECT_EQ(Text(quotes + 3, 5, 38), "PUT QUOTATION MARKS around every FIELD");
  Keys("32<CR>5<CR>1<CR>5<CR>6<CR>y" + kComma + "n" + kCrLf + "n" + Files("IN.SDF"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  // Column 1 to 5 holds "ab,c ", which is trimmed and quoted because it contains the new
  // delimiter. The second field needs no quotes, but its own quotation mark becomes an apostrophe.
  EXPECT_EQ(File("OUT.TXT"), "\"ab,c\",x'y\r\n");
  // The yes after the comma puts quotation marks around both fields, and the yes after the record
  // delimiter adds a comma behind the last one.
  Keys("32<CR>5<CR>1<CR>5<CR>6<CR>y" + kComma + "y" + kCrLf + "y" + Files("IN.SDF"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(File("OUT.TXT"), "\"ab,c\",\"x'y\",\r\n");
}

TEST_F(DataBank, ChoiceFourRearrangesSdfFields) {
  Given("IN.SDF", "xx  abc     yy\r\nz\r\n");
  Keys("41<CR>5<CR>3<CR>10<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(5, 44, 34), " 3      Number of SIGNS:  10      ");
  // The 5 is the new length, 3 the old starting column and 10 the number of signs read there. With
  // no field delimiter, the question about one after the last field is not asked, so no n follows
  // the record delimiter.
  Keys("41<CR>5<CR>3<CR>10<CR>y0<CR>" + kCrLf + Files("IN.SDF"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  // Columns 3 to 12 of the first line hold "abc" between spaces; it is trimmed and filled up to 5.
  // The line "z" ends before column 3 and still gives a record, of five spaces.
  EXPECT_EQ(File("OUT.TXT"), "abc  \r\n     \r\n");
}

TEST_F(DataBank, ChoiceFiveCutsRandomRecords) {
  Given("IN.DAT", "ABCDEFGHIJ");
  Keys("52<CR>");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(22, 5, 34), "REPLACE all CODES < 32 with SPACES");
  // Lengths 3 and 2 make records of 5 bytes, so the 10 bytes without any line end give two
  // records.
  Keys("52<CR>y3<CR>2<CR>y" + kSemicolon + kCrLf + "n" + Files("IN.DAT"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(File("OUT.TXT"), "ABC;DE\r\nFGH;IJ\r\n");
  // The Esc waits behind the last yes and ends the run while the status row still shows the record
  // counter.
  Keys("52<CR>y3<CR>2<CR>y" + kSemicolon + kCrLf + "n" + Files("IN.DAT") + "<Esc>");
  EXPECT_EQ(RunProcedure(DataBankTools), "esc");
  const int status = RowWith("Handle <IN.DAT> : RECORD # 2      ");
  EXPECT_GT(status, 0);
}

TEST_F(DataBank, ChoiceSixIsChoiceOneWithVariableOutput) {
  Given("IN.CSV", "  a  ,b\r\n");
  const std::string delimiters = kComma + "y" + kCrLf + "n";
  Keys("62<CR>n" + delimiters + kSemicolon + kCrLf + "n" + Files("IN.CSV"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  // Variable output drops the spaces behind the "a" but keeps those before it, and adds no
  // filling.
  EXPECT_EQ(File("OUT.TXT"), "  a;b\r\n");
  // Without a new field delimiter choice 6 is choice 1.
  Keys("62<CR>n" + delimiters + "0<CR>" + kCrLf + Files("IN.CSV"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  const std::string six = File("OUT.TXT");
  Keys("12<CR>n" + delimiters + "0<CR>" + kCrLf + Files("IN.CSV"));
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(File("OUT.TXT"), six);
  // The first field is 3 wide, the length of "  a" without its trailing spaces, yet the value
  // itself is written from the left edge.
  EXPECT_EQ(six, "a  b\r\n");
}

TEST_F(DataBank, ShowsThePassOnTheStatusRow) {
  Given("IN.CSV", "a,b\r\nc,d\r\n");
  Keys("12<CR>y" + kComma + "y" + kCrLf + "n" + kSemicolon + kCrLf + "n" + Files("IN.CSV") +
       "<Esc>");
  EXPECT_EQ(RunProcedure(DataBankTools), "esc");
  EXPECT_GT(RowWith("        CALCULATE <IN.CSV> : LINE # 1      "), 0);
}

TEST_F(DataBank, NoAtTheConfirmationCancelsAndWritesNothing) {
  Given("IN.CSV", "a,b\r\n");
  // The keys of Files are written out here because the last one must be n instead of y.
  Keys("12<CR>y" + kComma + "y" + kCrLf + "n" + kSemicolon + kCrLf + "n" +
       "kIN.CSV<CR>OUT.TXT<CR>an");
  EXPECT_EQ(RunProcedure(DataBankTools), "end of keys");
  EXPECT_EQ(Text(25, 25, 31), "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.TXT"));
  // The backspace empties the name offered by the dialog, and Enter on an empty name cancels the
  // choice.
  Keys("12<CR>y" + kComma + "y" + kCrLf + "n" + kSemicolon + kCrLf + "nk<BS><CR>");
  // A cancelled file choice returns without a message.
  EXPECT_EQ(RunProcedure(DataBankTools), "return");
}

TEST_F(DataBank, UtilitiesThreeLeadsHere) {
  // This goes in through the whole program rather than by a direct call, so it also covers the
  // menu path that leads to the tools.
  Keys("x83");
  EXPECT_EQ(Run(), 0);
  EXPECT_EQ(Text(3, 29, 24), "  ASCII DATA BANK TOOLS ");
}

}  // namespace
}  // namespace qv::testing
