/*
 * Runs RunDivide over text in memory and checks which bytes land in which of the two outputs.
 * Divide repeats a run for the sizes in kBufferSizes and demands equal results, and RunCases feeds
 * it tables of markers, inputs and expected outputs. Two tests look at the line reports and at an
 * exception thrown from the progress callback. The last one compares random inputs with
 * DivideByWindow, a simple reference that takes one byte at a time.
 */
#include "code_tools/divide_file.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "code_tools/divide_window.h"
#include "platform/errors.h"
#include "test_support.h"

namespace qv {
namespace {

using testing::kBufferSizes;

// Equality takes in the progress reports as well as the bytes, so Divide also fails when a buffer
// size changes nothing but a line count or a target.
struct Divided {
  std::string first;
  std::string second;
  std::vector<std::pair<std::int64_t, int>> lines;
  bool operator==(const Divided&) const = default;
};

Divided Divide(const DivideOptions& options, const std::string& input) {
  Divided firstRun;
  for (const std::size_t size : kBufferSizes) {
    Divided run;
    auto source = ReaderOver(input, size);
    auto first = WriterInto(&run.first, size);
    auto second = WriterInto(&run.second, size);
    RunDivide(options, *source, *first, *second,
              [&](std::int64_t line, int target) { run.lines.emplace_back(line, target); });
    // The strings are compared after both writers are closed, since a writer may hold bytes back
    // in its buffer until then.
    first->Close();
    second->Close();
    if (size == kBufferSizes[0]) firstRun = run;
    EXPECT_EQ(run, firstRun) << "buffer size " << size;
  }
  return firstRun;
}

DivideOptions Markers(std::string one, std::string two, bool deleteMarkers) {
  DivideOptions o;
  o.marker1 = std::move(one);
  o.marker2 = std::move(two);
  o.deleteMarkers = deleteMarkers;
  return o;
}

struct Case {
  const char* name;
  DivideOptions options;
  std::string input;
  std::string first;
  std::string second;
};

void RunCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Divided run = Divide(c.options, c.input);
    EXPECT_EQ(run.first, c.first);
    EXPECT_EQ(run.second, c.second);
  }
}

// In a####b the first ## switches to the second file and the next ## switches straight back, so
// nothing is written between them and b joins a.
TEST(Divide, EqualMarkersAlternateBetweenTheFiles) {
  RunCases({
      {"deleted", Markers("#", "#", true), "a#b#c#d", "ac", "bd"},
      {"kept: each goes to the file it begins", Markers("#", "#", false), "a#b#c#d", "a#c", "#b#d"},
      {"kept at the very start: it switches once", Markers("#", "#", false), "#ab#cd", "#cd",
       "#ab"},
      {"deleted at the very start", Markers("#", "#", true), "#ab#cd", "cd", "ab"},
      {"two in a row give an empty part", Markers("##", "##", true), "a####b", "ab", ""},
      {"longer markers", Markers("<cut>", "<cut>", true), "one<cut>two<cut>three", "onethree",
       "two"},
  });
}

TEST(Divide, MarkersInTheLastBytesAreFound) {
  RunCases({
      {"deleted at the very end", Markers("#", "#", true), "ab#", "ab", ""},
      {"a long marker at the end", Markers("END", "END", true), "xEND", "x", ""},
      {"the second marker at the end", Markers("<", ">>", true), "a<b>>", "a", "b"},
      {"kept at the end goes to the second file", Markers("#", "#", false), "ab#", "ab", "#"},
      {"a partial marker at the end is text", Markers("END", "END", true), "xEN", "xEN", ""},
  });
}

// In a#xb with # kept, the copy switches at #, and the same position then also matches #x. It must
// not switch twice there, so #xb goes whole to the second file. The NUL row gives its lengths
// explicitly because a plain C string would end at the NUL.
TEST(Divide, DifferentMarkersOpenAndClose) {
  RunCases({
      {"deleted", Markers("<<", ">>", true), "a<<b>>c<<d", "ac", "bd"},
      {"kept", Markers("<<", ">>", false), "a<<b>>c<<d", "a>>c", "<<b<<d"},
      {"marker 2 in the first part is text", Markers("<", ">", true), "a>b<c>d", "a>bd", "c"},
      {"a kept marker 1 is not read as marker 2", Markers("#", "#x", false), "a#xb", "a", "#xb"},
      {"after a deleted marker 1 marker 2 follows at once", Markers("#", "x", true), "a#xb", "ab",
       ""},
      {"NUL, CR LF and code 26 as markers", Markers(std::string("\0", 1), "\r\n\x1a", true),
       std::string("a\0b\r\n\x1a"
                   "c",
                   7),
       "ac", "b"},
  });
}

TEST(Divide, WritesANewMarkerWhereTheCopySwitches) {
  // newMarkerOnlyInSecond keeps its default here; the first row holds while that default is true.
  DivideOptions onlySecond = Markers("#", "#", true);
  onlySecond.newMarker = "[*]";
  DivideOptions both = onlySecond;
  both.newMarkerOnlyInSecond = false;
  DivideOptions kept = both;
  kept.deleteMarkers = false;
  RunCases({
      {"only in the second file", onlySecond, "a#b#c", "ac", "[*]b"},
      {"in both files", both, "a#b#c", "a[*]c", "[*]b"},
      {"before a kept marker", kept, "a#b#c", "a[*]#c", "[*]#b"},
  });
}

// The line counter is reported once a chunk, with the file written to when it was read.
TEST(Divide, CountsLinesWithTheTargetOfTheMoment) {
  // Three LFs take the counter from 1 to 4 in one report. Divide compares the reports too, so the
  // chunks must not follow the reader's buffer size.
  const Divided run = Divide(Markers("#", "#", true), "a\n#b\n#\n");
  EXPECT_EQ(run.lines, (std::vector<std::pair<std::int64_t, int>>{{4, 0}}));
  EXPECT_EQ(run.first, "a\n\n");
  EXPECT_EQ(run.second, "b\n");
  std::string lines;
  for (int i = 0; i < 20000; ++i) lines += "line #\n";
  const Divided many = Divide(Markers("#", "#", true), lines);
  ASSERT_GT(many.lines.size(), 1u);
  EXPECT_EQ(many.lines.back().first, 20001);
}

TEST(Divide, EscFromTheProgressPassesThrough) {
  std::string first, second;
  auto source = ReaderOver("a\nb\nc\n", 2);
  auto one = WriterInto(&first, 2);
  auto two = WriterInto(&second, 2);
  EXPECT_THROW(RunDivide(Markers("b", "c", true), *source, *one, *two,
                         [](std::int64_t line, int) {
                           if (line > 1) throw EscTrap{};
                         }),
               EscTrap);
}

// Every position tested once: the same files as a window of bytes read one by one, also where
// markers overlap each other, themselves or the ends of the chunks read.
TEST(Divide, AgreesWithTheByteWindow) {
  std::mt19937 random(17);
  for (int round = 0; round < testing::Rounds(400); ++round) {
    // Rounds 0, 10, 20 and so on draw up to 199999 bytes, to cross the ends of chunks; the others
    // stay below 300.
    std::string input(random() % (round % 10 == 0 ? 200000 : 300), '\0');
    for (char& c : input) c = "ab#\n"[random() % 4];
    std::string one(1 + random() % 3, '#'), two(1 + random() % 4, '\0');
    // Marker 1 is one to three # and marker 2 mixes a and #, so one can be a prefix of the other,
    // as # is of #a.
    for (char& c : two) c = "a#"[random() % 2];
    DivideOptions o = Markers(one, two, random() % 2 == 0);
    if (random() % 3 == 0) o.newMarker = "*";
    o.newMarkerOnlyInSecond = random() % 2 == 0;
    SCOPED_TRACE(input.substr(0, 300) + " / " + one + " / " + two);
    const Divided run = Divide(o, input);
    const auto expected = testing::DivideByWindow(o, input);
    EXPECT_EQ(run.first, expected.first);
    EXPECT_EQ(run.second, expected.second);
    // With markers kept and nothing inserted, each input byte goes to exactly one file, so the two
    // sizes add up to the input's.
    if (!o.deleteMarkers && o.newMarker.empty()) {
      EXPECT_EQ(run.first.size() + run.second.size(), input.size());
    }
  }
}

}  // namespace
}  // namespace qv
