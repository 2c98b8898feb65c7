/*
 * Checks the case and punctuation changes on whole copies, with tables for each choice and random
 * texts for the faster ways of working. Table rows are written in UTF-8, turned into code-page
 * bytes by Cp and run through Manipulate. The random tests compare the vector code, and the blocks
 * changed on several threads, with the same options run byte by byte. Each expected copy has CR LF
 * after every line and one code 26 at its end.
 */
#include "text_cleanup/text_manipulations.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/cp437.h"
#include "platform/text_case.h"
#include "test_support.h"
#include "text_cleanup/text_manipulations_flags.h"

namespace qv {
namespace {

using testing::RunEngine;

struct ManipulationCase {
  const char* name;
  std::string input;  // one line, UTF-8 (turned into code-page bytes)
  TextManipulationsOptions options;
  std::string expected;
};

// The copy of input; the lines are given without their line ends.
std::string Manipulate(const std::string& input, const TextManipulationsOptions& options) {
  return RunEngine(input, [&](ByteReader& source, ByteWriter& sink, const LineProgress& p) {
    RunTextManipulations(options, source, sink, p);
  });
}

// Rows hold a bare line, so the line end is added to the input here, and to the expected copy the
// line end and the closing code 26.
void RunLineCases(const std::vector<ManipulationCase>& cases) {
  for (const ManipulationCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Manipulate(Cp(c.input) + "\r\n", c.options), Cp(c.expected) + "\r\n\x1a");
  }
}

constexpr TextManipulationsOptions Choice(CaseChoice choice) {
  TextManipulationsOptions o;
  o.choice = choice;
  return o;
}

// With keepFirstLetters the first letter of a word stays as it is and the rest goes to lower case;
// hyphen and full stop start a word too, so x.YZ becomes x.Yz. Sharp s becomes ss only behind
// another letter of its word, which is why the lone one in the last row stays.
TEST(TextManipulations, LowerCase) {
  const auto lower = Choice(CaseChoice::kLower);
  auto keep = lower;
  keep.keepFirstLetters = true;
  auto pairs = lower;
  pairs.specialCharacters = pairs.umlautPairs = true;
  auto sharp = lower;
  sharp.sharpS = true;
  RunLineCases({
      {"everything lower, code-page pairs too", "hello WORLD ÄÖÜ É", lower, "hello world äöü é"},
      {"Y goes to y, not to ÿ", "YES", lower, "yes"},
      {"first letters kept", "hELLO World-WIDE x.YZ", keep, "hello World-Wide x.Yz"},
      {"umlauts to small pairs", "ÄRGER über", pairs, "aerger ueber"},
      {"sharp s inside a word only", "STRAßE ß aß", sharp, "strasse ß ass"},
  });
}

TEST(TextManipulations, UpperCase) {
  const auto upper = Choice(CaseChoice::kUpper);
  auto special = upper;
  special.specialCharacters = true;
  auto pairs = special;
  pairs.umlautPairs = true;
  auto accents = special;
  accents.accentsToCapitals = true;
  auto sharp = upper;
  sharp.sharpS = true;
  RunLineCases({
      {"a-z and the code-page pairs", "hello World äöü é", upper, "HELLO WORLD ÄÖÜ É"},
      {"special characters without pairs", "ärger æ å", special, "ÄRGER Æ Å"},
      {"umlauts to capital pairs", "ärger Über", pairs, "AERGER UEBER"},
      // The accent table also finds the capitals the whole-line conversion made.
      {"accents to plain capitals", "â,è,ô,ú,î,ÿ", accents, "A,E,O,U,I,Y"},
      {"sharp s", "Straße", sharp, "STRASSE"},
      {"a word-initial sharp s stays", "ß ßa", sharp, "ß ßA"},
  });
}

// The capitals the upper-case conversion gives the accented letters (â to 182, Ê is 210) have no
// letter glyph of their own: they are written by code.
TEST(TextManipulations, UpperCaseAccentsAlsoInCapitalForm) {
  // The bytes are code-page values already and therefore do not go through Cp. Without
  // accentsToCapitals the 14 capitals come back unchanged; with it each gives one plain letter,
  // two A and three each of E, I, O and U.
  auto o = Choice(CaseChoice::kUpper);
  o.specialCharacters = true;
  const std::string capitals = "\xb6\xb7\xd2\xd4\xd3\xd7\xd8\xde\xe2\xe3\xe0\xeb\xe9\xea";
  EXPECT_EQ(Manipulate(capitals + "\r\n", o), capitals + "\r\n\x1a");
  o.accentsToCapitals = true;
  EXPECT_EQ(Manipulate(capitals + "\r\n", o), "AAEEEIIIOOOUUU\r\n\x1a");
}

// A digit does not use up the word start, so the n of 2nd still becomes a capital. A special
// letter does use it up: in éTÉ the first é is made a capital and the other two letters small. An
// umlaut at a word start becomes a pair through umlautsAsFirst, while umlautPairs acts within
// words, so BÄR über gives Baer Über.
TEST(TextManipulations, FirstLetterUpper) {
  const auto first = Choice(CaseChoice::kFirstUpper);
  auto more = first;
  more.moreWordStarts = true;
  auto umlauts = first;
  umlauts.specialCharacters = umlauts.umlautsAsFirst = true;
  auto accents = first;
  accents.specialCharacters = accents.accentsAsFirst = true;
  auto inside = first;
  inside.specialCharacters = inside.umlautPairs = true;
  auto special = first;
  special.specialCharacters = true;
  RunLineCases({
      {"hello WORLD", "hello WORLD", first, "Hello World"},
      {"2nd: a digit leaves the word start", "2nd", first, "2Nd"},
      {"word starts after blank, quote, full stop, hyphen, TAB", "a'b.c-d\te(f", first,
       "A'B.C-D\tE(f"},
      {"more word starts", "a(b/c=d", more, "A(B/C=D"},
      {"ärger with the first-letter umlauts", "ärger", umlauts, "Aerger"},
      {"Ö as first letter", "Österreich", umlauts, "Oesterreich"},
      {"accent as first letter", "âme èlan", accents, "Ame Elan"},
      {"umlauts within words", "BÄR über", inside, "Baer Über"},
      {"special letters to capitals at a word start", "ärger æ ñu", special, "Ärger Æ Ñu"},
      {"a special letter ends the word start", "éTÉ", special, "Été"},
      {"without special characters capitals inside stay", "ÄRGER", first, "Ärger"},
  });
}

// Of several signs in a row the first one decides: Text,.;and keeps the comma, gets a blank, and
// leaves the a small because no full stop remains. The first character of a line passes unchanged,
// even a NUL, while later NULs are dropped. A special capital goes small only behind a small
// letter, so aÄ changes and BÄ does not.
TEST(TextManipulations, CorrectsPunctuation) {
  const auto fix = Choice(CaseChoice::kPunctuation);
  auto several = fix;
  several.severalFullStops = true;
  auto special = fix;
  special.specialCharacters = true;
  auto sharp = fix;
  sharp.sharpS = true;
  RunLineCases({
      {"a) blank before a full stop", "Text . And", fix, "Text. And"},
      {"b) missing blank after a full stop", "Text.And so on", fix, "Text. And so on"},
      {"c) capital after a full stop", "Text. and", fix, "Text. And"},
      {"d) capitals inside a word", "TeXT", fix, "Text"},
      {"e) several blanks", "Text.  And", fix, "Text. And"},
      {"f) several signs", "Text,.;and", fix, "Text, and"},
      {"blanks inside brackets", "( word )", fix, "(word)"},
      {"blank after a question mark", "Why?Because", fix, "Why? Because"},
      {"?! stays", "Really?!", fix, "Really?!"},
      {"full stop after a question mark", "Why?. Because", fix, "Why? Because"},
      {"several full stops kept", "Text ..", several, "Text .."},
      {"three full stops kept", "Text...", several, "Text..."},
      {"three full stops to one", "Text...", fix, "Text."},
      {"first character never changes", "a.b", fix, "a. B"},
      {"a line of one character", " ", fix, " "},
      {"leading blanks stay", "   x  y", fix, "   x y"},
      {"blank before comma and colon", "a , b : c", fix, "a, b: c"},
      {"blank before ! and ?", "Yes ! No ?", fix, "Yes! No?"},
      {"blank before a closing bracket", "(a [b ] )", fix, "(a [b])"},
      {"special capitals after a small letter", "aÄ BÄ", special, "aä BÄ"},
      {"sharp s", "Straße", sharp, "Strasse"},
      {"NUL bytes after the first character go", std::string("a\0b\0", 4), fix, "ab"},
      {"a NUL first character stays", std::string("\0b", 2), fix, std::string("\0b", 2)},
  });
}

// The indent is added last, or trimming would take it away again. An empty line gets it too, so
// the second line of the copy is three blanks.
TEST(TextManipulations, TrimsThenChangesThenIndents) {
  auto o = Choice(CaseChoice::kFirstUpper);
  o.trimLines = true;
  o.indent = 3;
  EXPECT_EQ(Manipulate("  ab cd  \r\n\r\n", o), "   Ab Cd\r\n   \r\n\x1a");
  o.trimLines = false;
  o.indent = 0;
  EXPECT_EQ(Manipulate("  ab  \r\n", o), "  Ab  \r\n\x1a");
}

// A lone CR ends a line and is written as CR LF, and a last line without a line end gets one. Code
// 26 ends the text, so the b behind it is not copied. NUL is an ordinary byte here, unlike in the
// punctuation choice.
TEST(TextManipulations, ReadsTextLinesAndEndsWithEof) {
  const auto upper = Choice(CaseChoice::kUpper);
  EXPECT_EQ(Manipulate("", upper), "\x1a");
  EXPECT_EQ(Manipulate("a\r\nb", upper), "A\r\nB\r\n\x1a");
  EXPECT_EQ(Manipulate("a\rb\r\n", upper), "A\r\nB\r\n\x1a");
  EXPECT_EQ(Manipulate("a\x1a"
                       "b\r\n",
                       upper),
            "A\r\n\x1a");
  EXPECT_EQ(Manipulate(std::string("a\0b\r\n", 5), upper), std::string("A\0B\r\n\x1a", 6));
}

// CR would divide the line and code 26 would end the text, so the other 254 values make up one
// line. Its length can change, since bytes may be dropped or become two letters, so the test sets
// a lower bound and checks the ending.
TEST(TextManipulations, EveryChoiceTakesEveryByte) {
  std::string all;
  for (int b = 0; b < 256; ++b) {
    if (b != '\r' && b != 26) all += static_cast<char>(b);
  }
  for (const CaseChoice choice : {CaseChoice::kLower, CaseChoice::kUpper, CaseChoice::kFirstUpper,
                                  CaseChoice::kPunctuation}) {
    SCOPED_TRACE(static_cast<int>(choice));
    TextManipulationsOptions o = Choice(choice);
    o.specialCharacters = o.sharpS = o.umlautPairs = o.accentsToCapitals = true;
    const std::string out = Manipulate(all + "\r\n", o);
    EXPECT_GE(out.size(), 200u);
    EXPECT_EQ(out.substr(out.size() - 3), "\r\n\x1a");
  }
}

// The whole-line conversions take sixteen plain bytes at a time: any mix of bytes must give the
// shared case conversions.
TEST(TextManipulations, PlainUpperAndLowerAreTheSharedConversions) {
  std::mt19937 random(2);
  const auto upper = Choice(CaseChoice::kUpper);
  const auto lower = Choice(CaseChoice::kLower);
  for (int round = 0; round < testing::Rounds(300); ++round) {
    std::string line(random() % 80, ' ');
    for (char& c : line) {
      // Seven of eight bytes lie from A (65) to 65 + 57 = 122, which is z, so both cases and the
      // six signs between them occur; the eighth can be any value.
      c = static_cast<char>(random() % 8 == 0 ? random() % 256 : 'A' + random() % 58);
      if (c == '\r' || c == 26) c = 'x';
    }
    ASSERT_EQ(Manipulate(line + "\r\n", upper), ToUpper(line) + "\r\n\x1a");
    ASSERT_EQ(Manipulate(line + "\r\n", lower), ToLower(line) + "\r\n\x1a");
  }
}

// The first-letter procedure takes plain stretches sixteen bytes at a time: for every option it
// must give what it gives byte by byte.
TEST(TextManipulations, FirstLetterVectorsAgreeWithTheBytes) {
  std::mt19937 random(3);
  const std::string alphabet = Cp("aZ '.-\t(2,ßÄäé");
  for (int round = 0; round < testing::Rounds(3000); ++round) {
    TextManipulationsOptions o;
    o.choice = random() % 2 ? CaseChoice::kFirstUpper : CaseChoice::kLower;
    // Lower case needs to know where words start only when first letters are kept, so kLower is
    // paired with that option here.
    o.keepFirstLetters = o.choice == CaseChoice::kLower;
    const unsigned flags = random();
    o.specialCharacters = flags & 1;
    o.sharpS = flags & 2;
    o.moreWordStarts = flags & 4;
    o.umlautsAsFirst = flags & 8;
    o.accentsAsFirst = flags & 16;
    o.umlautPairs = flags & 32;
    std::string line(random() % 70, ' ');
    for (char& c : line) {
      c = random() % 4 == 0 ? alphabet[random() % alphabet.size()]
                            : static_cast<char>((random() % 2 ? 'a' : 'A') + random() % 26);
    }
    // The reference is the same set of options with the vector code switched off, so both copies
    // follow the same rules.
    auto bytes = o;
    bytes.vectors = false;
    ASSERT_EQ(Manipulate(line + "\r\n", o), Manipulate(line + "\r\n", bytes)) << line;
  }
}

// Blocks of lines are changed on several threads: whatever the block size, the number of
// threads and the lines (CR, LF, NUL, code 26, lines longer than a block), the copy is the one
// the rules give byte by byte on one thread.
TEST(TextManipulations, BlocksOnThreadsGiveTheCopyOfTheBytes) {
  std::mt19937 random(29);
  const std::string alphabet = Cp("aZ .,;:!?()[]'-\tßÄäéÜ\r\n\r\n") + std::string(1, '\0');
  constexpr std::size_t kBlockSizes[] = {1, 2, 7, 64, 1 << 20};
  for (int round = 0; round < testing::Rounds(800); ++round) {
    TextManipulationsOptions o;
    // The cast relies on the four choices having the values 1 to 4.
    o.choice = static_cast<CaseChoice>(1 + random() % 4);
    const unsigned flags = random();
    SetOptionFlags(o, flags);
    // SetOptionFlags uses the low ten bits, so the indent of 0 to 2 comes from the bits above them
    // and varies independently of the options.
    o.indent = static_cast<int>((flags >> 10) % 3);
    std::string text(random() % 300, ' ');
    for (char& c : text) {
      c = random() % 3 == 0 ? alphabet[random() % alphabet.size()]
                            : static_cast<char>((random() % 4 ? 'a' : 'A') + random() % 26);
      // Code 26 is kept rare because the text ends there: even the longest text, 299 bytes, gets
      // only about 0.6 of them on average, so most of the lines are still compared.
      if (random() % 500 == 0) c = 26;
    }
    // Copied before threads and blockBytes are chosen for o, so the reference keeps the default
    // block size and runs on one thread.
    auto bytes = o;
    bytes.vectors = false;
    bytes.threads = 1;
    o.threads = 1 + random() % 4;
    o.blockBytes = kBlockSizes[random() % std::size(kBlockSizes)];
    ASSERT_EQ(Manipulate(text, o), Manipulate(text, bytes))
        << "choice " << static_cast<int>(o.choice) << " flags " << flags << " threads " << o.threads
        << " block " << o.blockBytes << " " << ::testing::PrintToString(text);
  }
}

TEST(TextManipulations, ReportsEveryBlockOfLinesAndLetsTheEscTrapThrough) {
  const std::string input = testing::CrLfLines(std::vector<std::string>(2100, "a"));
  TextManipulationsOptions onThreads;
  onThreads.threads = 3;
  onThreads.blockBytes = 7;
  // Progress comes once for each 1024 lines, at 1, 1 + 1024 and 1 + 2048, while the result counts
  // all 2100. The second set of options has blocks of 7 bytes, where a line takes 3, and must
  // still give the same reports in the same order.
  for (const TextManipulationsOptions& o : {TextManipulationsOptions{}, onThreads}) {
    SCOPED_TRACE(o.threads);
    std::vector<std::int64_t> reported;
    std::string out;
    auto source = ReaderOver(input, 7);
    auto sink = WriterInto(&out, 7);
    EXPECT_EQ(RunTextManipulations(o, *source, *sink,
                                   [&](std::int64_t line) { reported.push_back(line); }),
              2100);
    EXPECT_EQ(reported, (std::vector<std::int64_t>{1, 1025, 2049}));
    // 1025 is the second number reported, so the trap is met in the middle of the work, after
    // lines have already been changed.
    testing::ExpectEscPassesThrough(input, 1025,
                                    [&o](ByteReader& s, ByteWriter& w, const LineProgress& p) {
                                      RunTextManipulations(o, s, w, p);
                                    });
  }
}

}  // namespace
}  // namespace qv
