// The start table against the trie it is made from: at every position of random ranges the
// table's candidates and first matches must be the trie's own, walked from the top; and the list
// replacement that uses the table must write what the streamed replacement (start filter and a
// walk from the top) writes.
#include "search_replace/trie_start_table.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text_case.h"
#include "search_replace/list_replace.h"
#include "test_support.h"

namespace qv {
namespace {

using CompareMap = std::array<std::uint8_t, 256>;

CompareMap Identity() {
  CompareMap map{};
  for (int b = 0; b < 256; ++b) map[b] = static_cast<std::uint8_t>(b);
  return map;
}

class RandomLists {
 public:
  explicit RandomLists(unsigned seed) : random_(seed) {}

  std::size_t Below(std::size_t n) { return random_() % n; }

  // Few distinct bytes, so that texts share their first bytes and ranges hold them often.
  std::string Text(std::size_t most, const std::string& alphabet) {
    std::string s(Below(most + 1), ' ');
    for (char& c : s) c = alphabet[Below(alphabet.size())];
    return s;
  }

  // Texts sharing prefixes: many begin with an earlier one, some are a single byte, some long.
  std::vector<std::string> Texts(const std::string& alphabet) {
    std::vector<std::string> texts;
    for (std::size_t n = 1 + Below(60); n > 0; --n) {
      std::string t;
      switch (Below(6)) {
        case 0:
          t = Text(1, alphabet);
          break;
        case 1:
          t = Text(40, alphabet);
          break;
        case 2:
        case 3:
          if (!texts.empty()) t = texts[Below(texts.size())];
          t += Text(3, alphabet);
          break;
        default:
          t = Text(6, alphabet);
      }
      if (t.empty() || t.size() > 40) t = alphabet.substr(Below(alphabet.size()), 1);
      texts.push_back(t);
    }
    return texts;
  }

 private:
  std::mt19937 random_;
};

// texts: the compared texts in entry order.
template <bool kMapped>
void ExpectTheTriesMatches(const SearchTrie& trie, const TrieStartTable& table,
                           const std::vector<std::string>& texts, const CompareMap& map,
                           const std::string& data) {
  const std::string padded = data + std::string(TrieStartTable::kSlack, '\xff');
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(padded.data());
  TrieStartTable::Cursor cursor(table, padded.data(), data.size());
  std::size_t from = 0;
  for (std::size_t p = 0; p < data.size(); ++p) {
    SCOPED_TRACE("position " + std::to_string(p) + " of " + std::to_string(data.size()));
    const std::uint32_t expected = trie.First<kMapped>(bytes + p, data.size() - p, map.data());
    const std::size_t next = cursor.Next(from);
    ASSERT_LE(p, next);
    if (next != p) {
      ASSERT_EQ(expected, SearchTrie::kNone) << "a match that is no candidate";
      continue;
    }
    from = p + 1;
    ASSERT_TRUE(cursor.Holds(p));
    const std::uint32_t state = cursor.State(p);
    ASSERT_EQ(table.First<kMapped>(trie, state, bytes + p, data.size() - p, map.data()), expected);
    // A state that settles the match names the entry and the length of its text.
    if (TrieStartTable::Settles(state)) {
      ASSERT_EQ(TrieStartTable::Entry(state), expected);
      ASSERT_EQ(TrieStartTable::Length(state), texts[expected].size());
    }
  }
  ASSERT_EQ(cursor.Next(from), data.size());
}

TEST(TrieStartTable, FindsTheTriesFirstMatchAtEveryPosition) {
  RandomLists random(19);
  const std::string alphabet = "abcAB \t\xff\x84\x8e";
  for (int round = 0; round < testing::Rounds(400); ++round) {
    const bool folded = random.Below(2) == 0;
    CompareMap map = folded ? UpperTable() : Identity();
    if (random.Below(2) == 0) map['\t'] = map[255] = ' ';
    const std::vector<std::string> raw = random.Texts(alphabet);
    std::vector<std::string> compared;
    for (const std::string& t : raw) {
      std::string c = t;
      for (char& b : c) b = static_cast<char>(map[static_cast<std::uint8_t>(b)]);
      compared.push_back(c);
    }
    std::vector<SearchTrie::Key> keys;
    std::vector<std::string_view> views;
    for (std::uint32_t k = 0; k < compared.size(); ++k) {
      keys.push_back({compared[k], k});
      views.push_back(compared[k]);
    }
    const SearchTrie trie(keys);
    const std::optional<TrieStartTable> table = TrieStartTable::Make(trie, views, map);
    ASSERT_TRUE(table.has_value());
    // Ranges of 1, 2 and 7 bytes, and long ones, so that matches meet both of their ends and
    // the edges of the 64 positions a pass fills.
    const std::size_t sizes[] = {1, 2, 3, 4, 7, 63, 64, 65, 130 + random.Below(200)};
    for (std::size_t size : sizes) {
      std::string data;
      while (data.size() < size) {
        data += random.Below(3) == 0 ? raw[random.Below(raw.size())] : random.Text(4, alphabet);
      }
      data.resize(size);
      SCOPED_TRACE("round " + std::to_string(round) + " folded " + std::to_string(folded));
      if (folded || map['\t'] == ' ') {
        ExpectTheTriesMatches<true>(trie, *table, compared, map, data);
      } else {
        ExpectTheTriesMatches<false>(trie, *table, compared, map, data);
      }
    }
  }
}

TEST(TrieStartTable, LeavesAnEmptyTextAnOverlongOneAndHugeFirstLevelsToOthers) {
  const std::string empty;
  const std::vector<SearchTrie::Key> withEmpty{{"ab", 0}, {empty, 1}};
  EXPECT_FALSE(TrieStartTable::Make(SearchTrie(withEmpty), {"ab", empty}, Identity()));

  // A known state holds the length of its text in six bits.
  const std::string longest(63, 'a');
  const std::string overlong(64, 'a');
  const std::vector<SearchTrie::Key> fitting{{"ab", 0}, {longest, 1}};
  EXPECT_TRUE(TrieStartTable::Make(SearchTrie(fitting), {"ab", longest}, Identity()));
  const std::vector<SearchTrie::Key> withOverlong{{"ab", 0}, {overlong, 1}};
  EXPECT_FALSE(TrieStartTable::Make(SearchTrie(withOverlong), {"ab", overlong}, Identity()));

  // Every pair of 256 bytes followed by two texts of its own: far more rows than fit.
  std::vector<std::string> texts;
  for (int b0 = 0; b0 < 256; ++b0) {
    for (int b1 = 0; b1 < 256; b1 += 1) {
      const std::string pair{static_cast<char>(b0), static_cast<char>(b1)};
      texts.push_back(pair + "x");
      texts.push_back(pair + "y");
    }
  }
  std::vector<SearchTrie::Key> keys;
  std::vector<std::string_view> views(texts.begin(), texts.end());
  for (std::uint32_t k = 0; k < texts.size(); ++k) keys.push_back({texts[k], k});
  EXPECT_FALSE(TrieStartTable::Make(SearchTrie(keys), views, Identity()));
}

std::string Replaced(const std::string& list, const std::string& source,
                     const ListReplaceOptions& options, std::size_t buffer) {
  std::string out;
  auto listReader = ReaderOver(list, buffer);
  auto sourceReader = ReaderOver(source, buffer);
  auto sink = WriterInto(&out, buffer);
  RunListReplace(options, *listReader, *sourceReader, *sink, nullptr);
  sink->Close();
  return out;
}

TEST(TrieStartTable, ListReplacementWritesWhatTheStreamedOneWrites) {
  RandomLists random(1919);
  const std::string alphabet = "abcAB \t\xff\x84#";
  for (int round = 0; round < testing::Rounds(150); ++round) {
    std::string list;
    for (const std::string& t : random.Texts(alphabet)) {
      // Search texts ending with blanks keep them with the marker.
      const std::string search = t.size() < 40 && random.Below(4) == 0 ? t + "#" : t;
      list += search + std::string(40 - std::min<std::size_t>(search.size(), 40), ' ') +
              random.Text(3, "XY ") + "\r\n";
    }
    std::string source;
    for (std::size_t n = 1 + random.Below(6); n > 0; --n) {
      source += random.Text(90, alphabet) + (random.Below(4) ? "\r\n" : "\n");
    }
    ListReplaceOptions options;
    options.marker = random.Below(2) ? '#' : 0;
    options.caseSensitive = random.Below(2);
    options.simulate = random.Below(2);
    options.vectorFilter = false;  // the table even for a short list
    options.threads = 1;
    ListReplaceOptions streamed = options;
    streamed.indexBudget = 1;  // one entry per chunk: the start filter and the trie alone
    const std::string expected = Replaced(list, source, streamed, 4096);
    SCOPED_TRACE("list " + ::testing::PrintToString(list) + "\nsource " +
                 ::testing::PrintToString(source));
    for (std::size_t buffer :
         {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{65536}}) {
      ASSERT_EQ(Replaced(list, source, options, buffer), expected) << "buffer " << buffer;
    }
  }
}

}  // namespace
}  // namespace qv
