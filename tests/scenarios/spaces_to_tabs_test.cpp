/*
 * Checks the conversion of blanks to tabs at stops every 8 columns, first through the menus and
 * then by calling the procedure directly. One input text is converted under three sets of options,
 * so the differences between the copies show what each option does.
 */
#include "text_cleanup/spaces_to_tabs.h"

#include <gtest/gtest.h>

#include <string>

#include "scenarios/text_scenario.h"

namespace qv::testing {
namespace {

using SpacesToTabsRun = TextScenario;

constexpr const char* kFiles = "kIN.TXT<CR>OUT<CR>ay";  // source, copy, its confirmation
// Covers a leading run, a run that crosses a tab stop, trailing blanks, a line of blanks and tabs,
// and a single blank in column 8. The last line has no CR LF, but its copy gets one.
const std::string kText = "        a        b  \r\nabc     x\r\n \t \r\nabcdefg x";

TEST_F(SpacesToTabsRun, UtilitiesOneCompressesAutomatically) {
  Given("IN.TXT", kText);
  Keys("x81");
  EXPECT_EQ(Run(), 0);
  ExpectText(3, 24, "TRANSFORM <SPACES> to <TAB> SIGNS");
  ExpectText(7, 20, "and AUTOMATICALLY COMPRESS any ASCII FILE");
  EXPECT_EQ(Text(8, 3, 2), "══");
  ExpectText(10, 11, "1 - 8 SPACES (according to LINE POSITION) will MATCH 1 <TAB>");
  ExpectText(12, 6, "Automatic ASCII FILE COMPRESSION");
  Keys(std::string("x81") + "yy" + kFiles);
  EXPECT_EQ(Run(), 0);
  // The a stands in column 9 and eight blanks follow in columns 10 to 17. Seven of them reach the
  // stop and become a tab; the eighth stays. The single blank before the last x would also reach a
  // stop but is kept.
  EXPECT_EQ(File("OUT.ASC"), "\ta\t b\r\nabc\tx\r\n\r\nabcdefg x\r\n");
  ExpectText(11, 9, "FILE <IN.TXT> handled!");
  ExpectText(12, 9, "COPY <OUT.ASC> CREATED!");
  ExpectText(25, 34, "PRESS any KEY ");
  Keys(std::string("x81") + "yy" + kFiles + "k");
  EXPECT_EQ(Run(), 0);
  ExpectText(22, 52, "INPUT  (1 - 9) : ");
}

TEST_F(SpacesToTabsRun, AsksTheFiveOptionsWithTheirDefaults) {
  Given("IN.TXT", kText);
  // Start only: yes; keep single blanks, drop codes, trim end, blank lines: defaults (yes).
  Keys("nyyyyy");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "end of keys");
  ExpectText(13, 6, "CHANGE <SPACE> to <TAB> at START of LINE only");
  ExpectText(17, 6, "OUTPUT an EMPTY LINE if only <SPACE> + <TAB> present");
  ExpectText(19, 6, "ALRIGHT to PROCEED  [>Q< to QUIT]");
  Keys(std::string("nyyyyyy") + kFiles + "k");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "return");
  // With compression limited to the line start, the blanks between a and b stay as they are, while
  // the trailing ones are still trimmed.
  EXPECT_EQ(File("OUT.ASC"), "\ta        b\r\nabc     x\r\n\r\nabcdefg x\r\n");
  // Nothing but the compression: single blanks too, and nothing trimmed.
  Keys(std::string("nnnnnny") + kFiles + "k");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "return");
  EXPECT_EQ(File("OUT.ASC"), "\ta\t b  \r\nabc\tx\r\n\t \r\nabcdefg\tx\r\n");
}

TEST_F(SpacesToTabsRun, QuitReturnsAndNoAsksAgain) {
  Given("IN.TXT", kText);
  Keys("yq");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "return");
  // The n refuses to proceed, so the options are asked from the beginning and need two more y.
  Keys("ynyy" + std::string(kFiles) + "k");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "return");
  EXPECT_TRUE(Exists("OUT.ASC"));
}

TEST_F(SpacesToTabsRun, AnythingButYesAtTheEndCancels) {
  Given("IN.TXT", kText);
  Keys("yykIN.TXT<CR>OUT<CR>an");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "end of keys");
  ExpectText(25, 25, "Process CANCELLED *** Push Key ");
  EXPECT_FALSE(Exists("OUT.ASC"));
}

TEST_F(SpacesToTabsRun, EscAtALineStartStopsThere) {
  Given("IN.TXT", kText);
  Keys(std::string("yy") + kFiles + "<Esc>");
  EXPECT_EQ(RunProcedure(SpacesToTabs), "esc");
  ExpectText(11, 9, "FILE <IN.TXT>  :  LINE # 1 ");
}

}  // namespace
}  // namespace qv::testing
