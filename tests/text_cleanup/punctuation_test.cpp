#include "text_cleanup/punctuation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_support.h"

namespace qv {
namespace {

// The line is read from a copy with bytes after it, as the fixer may read them.
std::string Fixed(const PunctuationFixer& fixer, const std::string& line, char after = '.') {
  const std::string padded = line + std::string(16, after);
  std::string out(2 * line.size() + 16, '\0');
  char* end = fixer.Fix(std::string_view(padded).substr(0, line.size()), out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// The fast paths for the usual bytes must give what the full rules give, for every option.
TEST(Punctuation, FastPathsAgreeWithTheFullRules) {
  std::mt19937 random(13);
  constexpr char kAlphabet[] = "aZ .,;:!?()[]{}'-\t\0\xe1\x8e\x84x";
  const std::string alphabet(kAlphabet, sizeof kAlphabet - 1);
  for (int options = 0; options < 8; ++options) {
    const bool several = options & 1, special = options & 2, sharp = options & 4;
    const PunctuationFixer fast(several, special, sharp);
    const PunctuationFixer full(several, special, sharp, false);
    for (int round = 0; round < testing::Rounds(20000); ++round) {
      // Long lines of mostly plain letters, where sixteen bytes are taken at once.
      std::string line(random() % 60, ' ');
      for (char& c : line) {
        c = random() % 3 == 0 ? alphabet[random() % alphabet.size()]
                              : static_cast<char>('b' + random() % 20);
      }
      const char after = alphabet[random() % alphabet.size()];
      ASSERT_EQ(Fixed(fast, line, after), Fixed(full, line)) << options << " " << line;
    }
  }
}

}  // namespace
}  // namespace qv
