#include "text_cleanup/punctuation.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "test_support.h"

namespace qv {
namespace {

std::string Fixed(const PunctuationFixer& fixer, const std::string& line) {
  std::string out(2 * line.size() + 1, '\0');
  char* end = fixer.Fix(line, out.data());
  out.resize(static_cast<std::size_t>(end - out.data()));
  return out;
}

// The fast paths for the usual bytes must give what the full rules give, for every option.
TEST(Punctuation, FastPathsAgreeWithTheFullRules) {
  std::mt19937 random(13);
  const std::string alphabet = std::string("aZ .,;:!?()[]{}'-\t\0\xe1\x8e\x84x", 25);
  for (int options = 0; options < 8; ++options) {
    const bool several = options & 1, special = options & 2, sharp = options & 4;
    const PunctuationFixer fast(several, special, sharp);
    const PunctuationFixer full(several, special, sharp, false);
    for (int round = 0; round < testing::Rounds(20000); ++round) {
      std::string line(random() % 24, ' ');
      for (char& c : line) c = alphabet[random() % alphabet.size()];
      ASSERT_EQ(Fixed(fast, line), Fixed(full, line)) << options << " " << line;
    }
  }
}

}  // namespace
}  // namespace qv
