// The indexed and the streamed list replacement against a literal reading of the list: the
// list re-read from its start at every examined position, as the procedure is described.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "platform/text_case.h"
#include "search_replace/list_replace.h"
#include "test_support.h"

namespace qv {
namespace {

struct LiteralEntry {
  std::string search;
  std::string replacement;
};

// The entry of one list line, read as the procedure describes it; false for a line it skips.
bool ReadEntry(const std::string& line, const ListReplaceOptions& o, LiteralEntry& e) {
  if (line.empty() || (line.size() >= 4 && ToUpper(line.substr(0, 4)) == "REM ")) return false;
  std::string s = line.substr(0, 40);
  while (!s.empty() && s.back() == ' ') s.pop_back();
  if (o.marker > 0 && s.size() > 1 && static_cast<std::uint8_t>(s.back()) == o.marker) {
    s.pop_back();
  }
  e.search = o.caseSensitive ? s : ToUpper(s);
  e.replacement = line.size() > 40 ? line.substr(40) : "";
  // A line of blanks only is skipped like an empty one.
  return !e.search.empty() || e.replacement.find_first_not_of(' ') != std::string::npos;
}

bool Contains(const std::string& line, const ListReplaceOptions& o) {
  if (o.conditionCaseSensitive) return line.find(o.condition) != std::string::npos;
  return ToUpper(line).find(ToUpper(o.condition)) != std::string::npos;
}

std::string LiteralLine(const std::string& list, const std::string& source,
                        const ListReplaceOptions& o) {
  const std::string line = o.simulate ? " " + source + " " : source;
  std::string compared = line;
  if (o.simulate) {
    for (char& c : compared) {
      if (c == '\t' || c == '\xff') c = ' ';
    }
  }
  if (!o.caseSensitive) compared = ToUpper(compared);
  std::size_t resume = 1;
  std::size_t overlap = 0;
  std::string out;
  for (std::size_t p = 1; p <= compared.size(); ++p) {
    if (p < resume) continue;
    resume = p + 1;
    bool found = false;
    LiteralEntry e;
    auto reader = ReaderOver(list);  // the list from its beginning, at every position
    for (std::string listLine; !found && reader->ReadLine(listLine);) {
      if (!ReadEntry(listLine, o, e)) continue;
      std::string s = e.search;
      std::string r = e.replacement;
      if (compared.substr(p - 1, s.size()) != s && !s.empty() && s[0] == ' ' && !r.empty() &&
          r[0] == ' ' && p == overlap) {
        s.erase(0, 1);
        r.erase(0, 1);
      }
      if (compared.substr(p - 1, s.size()) != s) continue;
      found = true;
      resume = p + s.size();
      if (o.simulate && !s.empty() && s.back() == ' ' && !r.empty() && r.back() == ' ') {
        overlap = resume;
      }
      out += r;
    }
    if (!found) out += line[p - 1];
  }
  if (o.simulate && !out.empty() && out.front() == ' ') out.erase(0, 1);
  if (o.simulate && !out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::string Literal(const std::string& list, const std::string& input,
                    const ListReplaceOptions& o) {
  auto reader = ReaderOver(input);
  std::string line;
  std::string out;
  while (reader->ReadLine(line)) {
    if (!line.empty() && (o.condition.empty() || Contains(line, o))) {
      line = LiteralLine(list, line, o);
    }
    out += line + "\r\n";
  }
  return out;
}

std::string Engine(const std::string& list, const std::string& input, const ListReplaceOptions& o,
                   std::size_t buffer) {
  std::string out;
  auto listReader = ReaderOver(list, buffer);
  auto source = ReaderOver(input, buffer);
  auto sink = WriterInto(&out, buffer);
  RunListReplace(o, *listReader, *source, *sink, nullptr);
  sink->Close();
  return out;
}

class RandomTexts {
 public:
  explicit RandomTexts(unsigned seed) : random_(seed) {}

  int Below(int n) { return static_cast<int>(random_() % static_cast<unsigned>(n)); }

  // Few distinct characters, so that entries match often and overlap.
  std::string Text(int most, const std::string& alphabet = "aAbB  \t\xff#\x84\x8e") {
    std::string s;
    for (int n = Below(most + 1); n > 0; --n) s += alphabet[Below(alphabet.size())];
    return s;
  }

  // Search text and replacement framed by blanks, the marker keeping the final one.
  std::string FramedEntry() {
    const std::string s = " " + Text(2, "aAb\t") + (Below(4) ? " #" : "#");
    const std::string r = Below(4) ? " " + Text(1, "xy") + (Below(4) ? " " : "") : Text(1, "xy");
    return s + std::string(40 - s.size(), ' ') + r;
  }

  std::string ListLine() {
    switch (Below(14)) {
      case 0:
        return "";
      case 12:
      case 13:
        return FramedEntry();
      case 1:
        return Below(2) ? "REM " + Text(3) : "rem" + Text(2);
      case 2:
        return std::string(40, ' ') + Text(2);
      case 3:
        return Text(4);
      default: {
        std::string s = Text(4);
        if (Below(3) == 0) s += '#';
        return s + std::string(40 - s.size(), ' ') + Text(4);
      }
    }
  }

  std::string List(int most = 12) {
    std::string list;
    for (int n = Below(most); n > 0; --n) list += ListLine() + "\r\n";
    return list;
  }

  std::string Source() {
    std::string source;
    const std::string alphabet = Below(2) ? "aAbB  \t\xff#\x84\x8e" : "aA \t";
    for (int n = Below(5); n > 0; --n) source += Text(14, alphabet) + (Below(4) ? "\r\n" : "\n");
    return source;
  }

  ListReplaceOptions Options() {
    ListReplaceOptions o;
    o.marker = Below(2) ? 35 : 0;
    o.caseSensitive = Below(2);
    o.simulate = Below(3) != 0;
    o.condition = Below(4) == 0 ? Text(2) : "";
    o.conditionCaseSensitive = Below(2);
    return o;
  }

 private:
  std::mt19937 random_;
};

TEST(ListReplaceEquivalence, IndexAndStreamGiveTheLiteralResult) {
  RandomTexts random(2024);
  for (int round = 0; round < testing::Rounds(3000); ++round) {
    const std::string list = random.List();
    const std::string source = random.Source();
    ListReplaceOptions o = random.Options();
    const std::string expected = Literal(list, source, o);
    SCOPED_TRACE("list " + ::testing::PrintToString(list) + "\nsource " +
                 ::testing::PrintToString(source) + "\nmarker " + std::to_string(o.marker) +
                 " exact " + std::to_string(o.caseSensitive) + " simulate " +
                 std::to_string(o.simulate) + " condition " +
                 ::testing::PrintToString(o.condition));
    ASSERT_EQ(Engine(list, source, o, 4096), expected) << "filter and trie";
    o.threads = 3;
    o.batchBytes = 1 + random.Below(20);
    ASSERT_EQ(Engine(list, source, o, 4096), expected) << "in batches";
    ASSERT_EQ(Engine(list, source, o, 1 + random.Below(7)), expected)
        << "in batches, small buffers";
    o.threads = 1;
    o.vectorFilter = false;
    ASSERT_EQ(Engine(list, source, o, 3), expected) << "two-byte starts";
    o.indexBudget = 1 + random.Below(300);
    o.streamBlockBytes = 1 + random.Below(30);
    ASSERT_EQ(Engine(list, source, o, 1 + random.Below(7)), expected) << "streamed";
  }
}

// Lists large enough for the two-level jump table of the trie.
TEST(ListReplaceEquivalence, LargeListsGiveTheLiteralResult) {
  RandomTexts random(77);
  const std::string alphabet = "abcdefgh \x84\x8e";
  for (int round = 0; round < 8; ++round) {
    std::string list;
    for (int k = 0; k < 500; ++k) {
      // No empty search text: it would match everywhere and leave the trie unused. Short texts
      // are rare, or they would beat every later text that begins with them, and the trie
      // would stay too small for its jump table.
      std::string s = random.Text(2, alphabet);
      while (s.size() < (random.Below(10) == 0 ? 1u : 3u)) s += random.Text(6, alphabet);
      s = s.substr(0, 12);
      // Texts alike in their first eight bytes are ordered by the rest.
      if (random.Below(4) == 0) s = "abcdefgh" + s;
      list += s + std::string(40 - s.size(), ' ') + random.Text(3, "XY ") + "\r\n";
    }
    std::string source;
    for (int n = 0; n < 4; ++n) {
      source += random.Text(40, alphabet + "A\t") + "abcdefgh" + random.Text(10, alphabet) + "\r\n";
    }
    ListReplaceOptions o = random.Options();
    o.condition.clear();
    const std::string expected = Literal(list, source, o);
    ASSERT_EQ(Engine(list, source, o, 4096), expected) << "round " << round;
    o.indexBudget = 2000;
    ASSERT_EQ(Engine(list, source, o, 5), expected) << "streamed, round " << round;
  }
}

}  // namespace
}  // namespace qv
