/*
 * Checks that scripts mixing plain characters with names in angle brackets parse to the expected
 * keys, that a bad script gives a message and no keys, and that a key's name parses back to the
 * same key.
 */
#include "platform/keys.h"

#include <gtest/gtest.h>

namespace qv {
namespace {

TEST(KeyScript, ParsesCharactersAndNamedKeys) {
  KeyScriptError error;
  const auto keys =
      ParseKeyScript("a<CR><esc><F1><F10><PageDown><Char-65><Char-0x1A><lt>\n ä", &error);
  EXPECT_TRUE(error.message.empty());
  // The line break in the script yields no key but the space does; <F10> is 59 + 9 = 68.
  const std::vector<Key> expected = {
      Key::Plain('a'),   Key::Plain(13),    Key::Plain(27),   Key::Extended(59),
      Key::Extended(68), Key::Extended(81), Key::Plain(65),   Key::Plain(26),
      Key::Plain('<'),   Key::Plain(' '),   Key::Plain(0x84),
  };
  EXPECT_EQ(keys, expected);
}

TEST(KeyScript, RefusesUnknownNames) {
  // "abc<CR" shows that one bad name also drops the valid keys before it.
  for (const char* script : {"<Nope>", "<F11>", "<Char-256>", "abc<CR", "<Char-x>", "€"}) {
    SCOPED_TRACE(script);
    KeyScriptError error;
    EXPECT_TRUE(ParseKeyScript(script, &error).empty());
    EXPECT_FALSE(error.message.empty());
  }
}

TEST(KeyScript, NamesRoundTrip) {
  for (const Key key : {Key::Plain('x'), Key::Plain(13), Key::Plain('<'), Key::Extended(72),
                        Key::Plain(200), Key::Plain(' ')}) {
    KeyScriptError error;
    const auto parsed = ParseKeyScript(KeyName(key), &error);
    ASSERT_EQ(parsed.size(), 1u) << KeyName(key);
    EXPECT_EQ(parsed[0], key);
  }
}

}  // namespace
}  // namespace qv
