/*
 * Checks the case tables and string functions byte by byte: letters of the upper half convert
 * through pairs, a to z by a distance of 32, and other bytes stay as they are.
 */
#include "platform/text_case.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(TextCase, EveryLetterPairConvertsBothWays) {
  struct Pair {
    int small;
    int capital;
  };
  // Three pairs lead out of the upper half, so they work one way only: 152 goes up to 89, but 89
  // goes down to 121.
  const Pair pairs[] = {
      {129, 154}, {130, 144}, {131, 182}, {132, 142}, {133, 183}, {134, 143}, {135, 128},
      {136, 210}, {137, 211}, {138, 212}, {139, 216}, {140, 215}, {141, 222}, {145, 146},
      {147, 226}, {148, 153}, {149, 227}, {150, 234}, {151, 235}, {152, 89},  {155, 157},
      {160, 181}, {161, 214}, {162, 224}, {163, 233}, {164, 165}, {166, 65},  {167, 79},
      {198, 199}, {228, 229}, {231, 232}, {236, 237},
  };
  for (const Pair& p : pairs) {
    SCOPED_TRACE(p.small);
    EXPECT_EQ(UpperTable()[p.small], p.capital);
    // Capitals below 128 are ASCII letters and go down by the a-z rule instead.
    EXPECT_EQ(LowerTable()[p.capital], p.capital >= 128 ? p.small : p.capital + 32);
  }
  for (int c = 'a'; c <= 'z'; ++c) {
    EXPECT_EQ(UpperTable()[c], c - 32);
    EXPECT_EQ(LowerTable()[c - 32], c);
  }
}

TEST(TextCase, OtherBytesStay) {
  for (const int b : {0, 9, 26, 48, 64, 91, 96, 123, 127, 176, 225, 255}) {
    SCOPED_TRACE(b);
    EXPECT_EQ(UpperTable()[b], b);
    EXPECT_EQ(LowerTable()[b], b);
  }
  EXPECT_EQ(ToUpper("abc\x84x"), "ABC\x8EX");
  EXPECT_EQ(ToLower("ABC\x8EY"), "abc\x84y");
}

TEST(TextCase, StringOrderIsUnsignedBytesWithPrefixFirst) {
  EXPECT_LT(CompareBytes("AB", "ABC"), 0);
  // 0x80 is 128 and z is 122; as signed characters 0x80 would be negative and come first.
  EXPECT_GT(CompareBytes("\x80", "z"), 0);
  EXPECT_EQ(CompareBytes("", ""), 0);
  EXPECT_LT(CompareBytes("", "a"), 0);
  EXPECT_EQ(TrimBlanks("  a b  "), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
}

}  // namespace
}  // namespace qv
