/*
 * Compares CountByte, FindAfterNth and FindBytes with simple loops or the standard library's find
 * on random bytes. The seeds are fixed, so a failure comes back on the next run.
 */
#include "code_tools/byte_count.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <string_view>

#include "test_support.h"

namespace qv {
namespace {

// Against a byte-by-byte count at every length around the vector width and past 255 vectors.
TEST(ByteCount, CountsAndFindsLikeAByteLoop) {
  std::mt19937 random(7);
  for (const std::size_t length : {0, 1, 15, 16, 17, 31, 33, 100, 4080, 4096, 4111, 9000}) {
    std::string bytes(length, '\0');
    for (char& c : bytes) c = "\n\nab\r"[random() % 5];
    SCOPED_TRACE(length);
    std::size_t count = 0;
    for (const char c : bytes) count += c == '\n';
    EXPECT_EQ(CountByte(bytes.data(), bytes.size(), '\n'), count);
    std::size_t seen = 0;
    // Tries 1, 2, 3, 5, 7, 10 and so on, close together at first and then wider. With fewer than k
    // newlines the expected result is the length; otherwise it is the offset just after the k-th.
    for (std::size_t k = 1; k <= count + 1; k += 1 + k / 3) {
      std::size_t expected = bytes.size();
      seen = 0;
      for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\n' && ++seen == k) {
          expected = i + 1;
          break;
        }
      }
      EXPECT_EQ(FindAfterNth(bytes.data(), bytes.size(), '\n', k), expected) << "k " << k;
    }
  }
}

TEST(ByteCount, FindsBytesLikeStringFind) {
  std::mt19937 random(11);
  for (int round = 0; round < testing::Rounds(2000); ++round) {
    std::string text(random() % 80, '\0');
    // The literal's own NUL is among the choices, so NUL must be searched like any byte.
    for (char& c : text) c = "aab\0"[random() % 4];
    std::string needle(1 + random() % 5, '\0');
    for (char& c : needle) c = "ab\0"[random() % 3];
    // May lie one past the end, where find reports npos.
    const std::size_t from = random() % (text.size() + 2);
    SCOPED_TRACE(::testing::PrintToString(text) + " / " + ::testing::PrintToString(needle));
    EXPECT_EQ(FindBytes(text, needle, from), std::string_view(text).find(needle, from)) << from;
  }
}

}  // namespace
}  // namespace qv
