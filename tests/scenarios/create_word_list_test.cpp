/*
 * Runs the word list procedure from its questions through the scan, the sort, the browser and the
 * output, and compares files, printer and screen. The answers form one string of keys in the order
 * of the questions, so the constants for the stages have to be joined in that order, and an answer
 * that opens a further question needs a further key. The word list keeps a record for each word
 * found; the copy, the printer and the browser show each different word once. The browser tests
 * have a fixture of their own with forty words.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scenarios/scenario.h"
#include "shell/shell_state.h"
#include "word_lists/word_list.h"

namespace qv::testing {
namespace {

// Seven words of three letters; with case folded they are three different words, CAT and THE three
// times and AND once.
const std::string kCats = "The cat, the Cat and THE CAT.";

std::string Lines(const std::vector<std::string>& lines) {
  std::string joined;
  for (const std::string& line : lines) joined += line + "\r\n";
  return joined;
}

// Pads to the 30 columns of a word record. The word must not be longer than 30, since the unsigned
// difference would wrap to a huge length.
std::string Field(const std::string& word) { return word + std::string(30 - word.size(), ' '); }

std::string Closing(int width) {
  std::string line;
  for (int i = 0; i < width; ++i) line += "═";
  return Bytes(line);
}

// The dialog's answers: file type, hyphens, end-of-file sign, case (and A-Z only when kept),
// special characters, digits, additional character, WordStar, minimal and maximal length.
const std::string kAsciiFolded = "annnnnnn3<CR>";
// Keeping the case brings in the question for A-Z only, so five n follow the y where folding needs
// four after its n.
const std::string kAsciiKept = "annynnnnn3<CR>";
// No selection, no numbers, no exclusion, no negative list asked.
const std::string kNoFilters = "nnnn";
const std::string kSource = "xCATS.TXT<CR>";
// After the scan: listing, no browsing.
const std::string kSortNoBrowse = "yn";

class WordListRun : public Scenario {
 protected:
  // Hides Scenario::Run, which starts the whole shell; a test that needs the main menu must name
  // Scenario::Run.
  std::string Run(const std::string& keys) {
    Keys(keys);
    return RunProcedure(CreateWordList);
  }
  bool OnScreen(const std::string& text) const {
    return ScreenDump().find(text) != std::string::npos;
  }
  // Looks for the list without doubles and for the names WSORT.$1 to WSORT.$8, none of which may
  // outlast a finished run.
  bool TemporariesLeft() const {
    if (Exists("QUA-VEL.TMP")) return true;
    for (int k = 1; k <= 8; ++k) {
      if (Exists("WSORT.$" + std::to_string(k))) return true;
    }
    return false;
  }
};

TEST_F(WordListRun, FoldedCaseCountsThreeDifferentWords) {
  Given("CATS.TXT", kCats);
  // The last keys ask for a copy with numbers and frequency, name and confirm it, refuse the
  // printer, pass a prompt and keep the word list.
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + kSortNoBrowse + "yyOUT.TXT<CR>ay" + "nxn"),
            "return");
  // Sorting does not remove doubles here: seven words give seven records, and only the copy joins
  // them to three.
  EXPECT_EQ(File("WORDLIST.ASC"), Lines({"AND", "CAT", "CAT", "CAT", "THE", "THE", "THE"}));
  EXPECT_EQ(
      File("OUT.TXT"),
      Lines({"  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
             "           LENGTH 3 - 9999 Characters", "  MATCHING UPPER/lower CASE.",
             "************ WORD ************ #  NUMBER   : FREQUENCY",
             Field("AND") + " #         1 :        1", Field("CAT") + " #         2 :        3",
             Field("THE") + " #         3 :        3", Closing(80)}));
  EXPECT_FALSE(TemporariesLeft());
  EXPECT_EQ(Shell().wordListName, "WORDLIST.ASC");
  EXPECT_EQ(Text(23, 28, 24), "OUTPUT to FILE <OUT.TXT>");
}

TEST_F(WordListRun, MainMenuChoiceTwoStartsIt) {
  Keys("x2");
  EXPECT_EQ(Scenario::Run(), 0);
  EXPECT_EQ(Text(2, 12, 58), "      CREATE WORD LIST of any FILE and SORT WORD LIST     ");
  EXPECT_EQ(Text(9, 16, 49), "INPUT FILE TYPE ..... ASCII >A< or BINARY >B<  : ");
}

TEST_F(WordListRun, TheStatisticsScreen) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource), "end of keys");
  EXPECT_EQ(Text(3, 28, 25), "WORDS FOUND in <CATS.TXT>");
  EXPECT_EQ(Text(4, 30, 17), "LENGTH: 3 - 9999 ");
  EXPECT_EQ(Text(5, 24, 26), "Number of WORDS found : 7 ");
  EXPECT_EQ(Text(6, 24, 32), "TOTAL Number of CHARACTERS : 21 ");
  EXPECT_EQ(Text(10, 1, 34), "  - WORDS :    3 Characters  =  7 ");
  EXPECT_EQ(Text(10, 40, 33), "  - WORDS :   13 Characters =  0 ");
  EXPECT_EQ(Text(18, 25, 29), "WORDS :   > 21 Characters = 0");
  EXPECT_EQ(Text(19, 25, 26), "MATCHING Upper/lower CASE.");
  EXPECT_EQ(Text(24, 10, 39), "SHOW LISTING  [max. 30 CHARACTERS/WORD]");
}

TEST_F(WordListRun, KeptCaseGivesSevenRecordsInByteOrder) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiKept + kNoFilters + kSource + kSortNoBrowse + "ynOUT.TXT<CR>ay" + "nxn"),
            "return");
  // Bytes decide the order, and capitals (65 to 90) come before small letters (97 to 122), so The
  // stands before and. Without numbers the copy has no heading either.
  EXPECT_EQ(File("OUT.TXT"), Lines({"CAT", "Cat", "THE", "The", "and", "cat", "the"}));
  Keys(kAsciiKept + kNoFilters + kSource);
  EXPECT_EQ(RunProcedure(CreateWordList), "end of keys");
  EXPECT_EQ(Text(19, 25, 30), "NOT MATCHING Upper/lower CASE.");
}

TEST_F(WordListRun, LineNumbersSortByWordAndLine) {
  Given("CATS.TXT", "The cat\r\nthe Cat\r\nand THE CAT.");
  // Numbers yes, empty lines count, no pages.
  EXPECT_EQ(Run(kAsciiFolded + "nyyn" + "nn" + kSource + kSortNoBrowse + "nnxn"), "return");
  const auto line = [](const std::string& word, int n) {
    return Field(word) + " : LINE #     " + std::to_string(n);
  };
  EXPECT_EQ(File("WORDLIST.ASC"),
            Lines({line("AND", 3), line("CAT", 1), line("CAT", 2), line("CAT", 3), line("THE", 1),
                   line("THE", 2), line("THE", 3)}));
  EXPECT_TRUE(OnScreen("DELETE FILE <WORDLIST.ASC> with WORDS found + LINE NUMBERS"));
}

TEST_F(WordListRun, PagesByLineCountAndBySign) {
  Given("CATS.TXT", "one\r\ntwo\fthree");
  EXPECT_EQ(Run(kAsciiFolded + "nyyyy10<CR>" + "nn" + kSource + "nn"), "return");
  EXPECT_EQ(File("WORDLIST.ASC"),
            Lines({Field("ONE") + " PAGE:   1  ( 1/10)       LINE #    1",
                   Field("TWO") + " PAGE:   1  ( 2/10)       LINE #    2",
                   Field("THREE") + " PAGE:   1  ( 2/10)       LINE #    2"}));
  // With code 12 as the page sign the form feed starts page 2 and the line count begins at 1
  // again. The list is WORDLIST.AS1 because the first run left WORDLIST.ASC.
  EXPECT_EQ(Run(kAsciiFolded + "nyyyn12<CR>" + "nn" + kSource + "nn"), "return");
  EXPECT_EQ(File("WORDLIST.AS1"), Lines({Field("ONE") + " PAGE:    1 / LINE #    1",
                                         Field("TWO") + " PAGE:    1 / LINE #    2",
                                         Field("THREE") + " PAGE:    2 / LINE #    1"}));
}

TEST_F(WordListRun, AnInvalidPageSignOffersRetryOrQuit) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiFolded + "nyyyn0<CR>"), "end of keys");
  EXPECT_TRUE(OnScreen("NO valid CODE ENTERED !"));
  EXPECT_TRUE(OnScreen("New Input?   [>Q< to QUIT]"));
  // Q leaves without a word list; another key, the n below, asks for the sign again and shows 12.
  EXPECT_EQ(Run(kAsciiFolded + "nyyyn0<CR>q"), "return");
  EXPECT_FALSE(Exists("WORDLIST.ASC"));
  EXPECT_EQ(Run(kAsciiFolded + "nyyyn0<CR>n"), "end of keys");
  EXPECT_TRUE(OnScreen("ASCII-CODE for <END-of-PAGE> is 12 "));
}

TEST_F(WordListRun, BinaryFilesScanPastCode26) {
  // The literal is split because the c would go on with the escape \x1a. Of its 18 bytes, ab is
  // too short for a word, codes 26 and 0 only separate words, and the hyphen at the line end does
  // not join fghij and klm.
  Given("CATS.TXT", std::string("ab\x1a"
                                "cde\0"
                                "fghij-\r\nklm",
                                18));
  // Binary: no hyphen or end-of-file questions; the minimal length 1 is raised to 3.
  EXPECT_EQ(Run("bnnnnn1"), "end of keys");
  EXPECT_TRUE(OnScreen("MINIMAL LENGTH of WORDS (3-9) :          3"));
  EXPECT_EQ(Run("bnnnnn1<CR>" + kNoFilters + kSource + "nn"), "return");
  EXPECT_EQ(File("WORDLIST.ASC"), Lines({"CDE", "FGHIJ", "KLM"}));
}

TEST_F(WordListRun, TheExclusionMarkLeavesOutMarkedText) {
  Given("CATS.TXT", "abc#xyz#def.");
  // 35 is the code of #. The first mark switches the words off and the next one on again, so only
  // xyz between them is left out.
  EXPECT_EQ(Run(kAsciiFolded + "nny35<CR>n" + kSource + "nn"), "return");
  EXPECT_EQ(File("WORDLIST.ASC"), Lines({"ABC", "DEF"}));
}

TEST_F(WordListRun, TheNegativeListIsOfferedWhenFound) {
  Given("CATS.TXT", kCats);
  Given("NEGATIVE.LST", "the\r\n");
  // A NEGATIVE.LST on disk brings one more question, answered by the y after kNoFilters. The small
  // "the" in the list removes all three forms, as case is folded.
  EXPECT_EQ(
      Run(kAsciiFolded + kNoFilters + "y" + kSource + kSortNoBrowse + "yyOUT.TXT<CR>ay" + "nxn"),
      "return");
  EXPECT_EQ(File("WORDLIST.ASC"), Lines({"AND", "CAT", "CAT", "CAT"}));
  const std::string out = File("OUT.TXT");
  EXPECT_NE(out.find("  NEGATIVE LIST <NEGATIVE.LST> has been processed.\r\n"), std::string::npos);
  EXPECT_NE(out.find(Field("CAT") + " #         2 :        3"), std::string::npos);
}

TEST_F(WordListRun, AMissingNegativeListIsNotUsed) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiFolded + "nnnyneg.txt<CR>" + kSource), "end of keys");
  EXPECT_EQ(Text(5, 24, 26), "Number of WORDS found : 7 ");
  Keys(kAsciiFolded + "nnnyneg.txt<CR>");
  EXPECT_EQ(RunProcedure(CreateWordList), "end of keys");
  EXPECT_TRUE(OnScreen("NO FILE FOUND --> NO NEGATIVE LIST USED!"));
}

TEST_F(WordListRun, NoWordsDeletesTheWordList) {
  Given("CATS.TXT", "a b, c.");
  // No word reaches three letters, so no list file may stay behind and its name in the shell state
  // is emptied.
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + "x"), "return");
  EXPECT_EQ(Text(12, 24, 32), "In FILE <CATS.TXT>NO SUCH WORDS!");
  EXPECT_FALSE(Exists("WORDLIST.ASC"));
  EXPECT_EQ(Shell().wordListName, "");
}

TEST_F(WordListRun, WithoutListingTheWordsStayInTextOrder) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + "n"), "end of keys");
  EXPECT_EQ(Text(23, 20, 41), "***  WORD LIST has NOT been SORTED !  ***");
  EXPECT_EQ(File("WORDLIST.ASC"), Lines({"THE", "CAT", "THE", "CAT", "AND", "THE", "CAT"}));
  // WORDLIST.ASC is still there from the run above, so this run writes WORDLIST.AS1; its final y
  // deletes that file and clears the stored name.
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + "ny"), "return");
  EXPECT_FALSE(Exists("WORDLIST.AS1"));
  EXPECT_EQ(Shell().wordListName, "");
}

TEST_F(WordListRun, TheWordListNeverReplacesAnExistingFile) {
  Given("WORDLIST.ASC", kCats);
  // The source bears the name of the word list, which therefore goes to WORDLIST.AS1 and leaves
  // the text being read alone.
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + "xWORDLIST.ASC<CR>" + kSortNoBrowse + "nnxn"),
            "return");
  EXPECT_EQ(File("WORDLIST.AS1"), Lines({"AND", "CAT", "CAT", "CAT", "THE", "THE", "THE"}));
  EXPECT_FALSE(TemporariesLeft());
}

TEST_F(WordListRun, ThePrinterGetsTheNumberedList) {
  Given("CATS.TXT", kCats);
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + kSortNoBrowse + "nyxn"), "return");
  // The printed layout is its own: the number stands before the word, and the closing line has 55
  // signs, not the 80 of the file.
  EXPECT_EQ(Printer(), Lines({"  Numbered WORDS with FREQUENCY of FILE <CATS.TXT>",
                              "           LENGTH: 3 - 9999 Characters",
                              "           MATCHING UPPER/lower CASE.",
                              "    WORD # ************ WORD ************ : FREQUENCY",
                              "         1 " + Field("AND") + " :        1",
                              "         2 " + Field("CAT") + " :        3",
                              "         3 " + Field("THE") + " :        3", Closing(55)}));
  EXPECT_EQ(Text(22, 26, 29), "SORTED LIST has been PRINTED!");
}

// Forty different words, so that the list has more than one page.
std::string FortyWords() {
  std::string text;
  // Gives waa to wdj in alphabetical order, 4 * 10 words, each once. The number of a record is
  // therefore known: wbh is 10 + 7 + 1 = 18.
  for (char a = 'a'; a < 'e'; ++a) {
    for (char b = 'a'; b < 'k'; ++b) text += std::string("w") + a + b + " ";
  }
  return text;
}

class WordBrowserRun : public WordListRun {
 protected:
  void SetUp() override {
    WordListRun::SetUp();
    Given("CATS.TXT", FortyWords());
  }
  // The browser after the header screen, then keys.
  std::string Browse(const std::string& keys) {
    // The keys yyx ask for the listing and the browser and leave its header screen; the rest goes
    // to the list itself.
    return Run(kAsciiFolded + kNoFilters + kSource + "yyx" + keys);
  }
};

TEST_F(WordBrowserRun, TheHeaderCountsTheDifferentWords) {
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + "yy"), "end of keys");
  EXPECT_EQ(Text(3, 15, 49), "In FILE <QUA-VEL.TMP> total NUMBER of WORDS is 40");
  EXPECT_EQ(Text(4, 26, 28), "Minimal Length of Words is 3");
  EXPECT_EQ(Text(5, 29, 25), "MATCHING Upper/lower CASE");
  EXPECT_EQ(Text(22, 35, 11), ">Q< to QUIT");
  // Q leaves the header screen for the output questions; the list is never shown.
  EXPECT_EQ(Run(kAsciiFolded + kNoFilters + kSource + "yyq"), "end of keys");
  EXPECT_EQ(Text(3, 15, 49), "In FILE <QUA-VEL.TMP> total NUMBER of WORDS is 40");
  EXPECT_EQ(Text(23, 6, 44), "COPY SORTED LIST without DOUBLES to NEW FILE");
  EXPECT_EQ(Tones(), (std::vector<std::string>{"falling", "rising"}));
}

TEST_F(WordBrowserRun, TheListShowsEighteenRecords) {
  EXPECT_EQ(Browse(""), "end of keys");
  EXPECT_EQ(Text(3, 11, 38), "     #  1     ( 1 )          WAA      ");
  EXPECT_EQ(Text(20, 11, 38), "     #  18    ( 1 )          WBH      ");
  EXPECT_EQ(Text(22, 1, 80),
            " ****** PGUP *** PGDOWN *** HOME *** END *** UP/DOWN *** <SPACE> to QUIT ****** ");
  EXPECT_EQ(Fore(3, 40), Shell().cBright + Shell().cGreen);
}

TEST_F(WordBrowserRun, KeysMoveTheWindow) {
  // An empty message stands for a blank row 23; an empty lastTone leaves the tone unchecked.
  struct Case {
    std::string keys;
    std::string firstRecord;  // row 3
    std::string message;      // row 23
    std::string lastTone;
  };
  const std::string end =
      " ********************************  End of List  ******************************* ";
  const std::string endDown =
      " ********************************* END of LIST ******************************** ";
  const std::string top =
      " ********************************   TOP of LIST   ***************************** ";
  // A page moves by 17, one less than the 18 records shown, so that one stays in sight: 1 becomes
  // 18. The next page would reach 35, but the last full window starts at 40 - 18 + 1 = 23. F1 has
  // no meaning here and moves nothing.
  const std::vector<Case> cases = {
      {"<PageDown>", "#  18 ", "", ""},
      {"<PageDown><PageDown>", "#  23 ", endDown, "rising"},
      {"<End>", "#  23 ", end, "falling"},
      {"<End><Down>", "#  23 ", endDown, ""},
      {"<Down><Up>", "#  1 ", top, ""},
      {"<End><Home>", "#  1 ",
       " ********************************  Top of List  ******************************* ",
       "falling"},
      {"<F1>", "#  1 ", "", "falling"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    EXPECT_EQ(Browse(c.keys), "end of keys");
    EXPECT_EQ(Text(3, 16, static_cast<int>(c.firstRecord.size())), c.firstRecord);
    EXPECT_EQ(Row(23), c.message.empty() ? std::string(80, ' ') : c.message);
    if (!c.lastTone.empty()) {
      EXPECT_EQ(Tones().back(), c.lastTone);
    }
  }
}

TEST_F(WordBrowserRun, SpaceEndsTheBrowse) {
  // Space only stops the list: the message waits for a key, and then the output questions follow.
  EXPECT_EQ(Browse("<Space>"), "end of keys");
  EXPECT_EQ(Text(22, 31, 21), " Procedure cancelled ");
  EXPECT_EQ(Tones().back(), "falling");
  EXPECT_EQ(Browse("<Space>x"), "end of keys");
  EXPECT_TRUE(OnScreen("COPY SORTED LIST without DOUBLES to NEW FILE"));
}

}  // namespace
}  // namespace qv::testing
