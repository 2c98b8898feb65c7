/*
 * Draws the framed title that menus share and reads their digit keys.
 */
#include "app/menu.h"

#include <string>

#include "platform/console.h"

namespace qv {

void DrawMenuTitle(int width, std::string_view title, int fore, int back) {
  PrintAt(2, 10, std::string(width, Glyph("▄")));
  PrintAt(4, 10, std::string(width, Glyph("▀")));
  PrintAt(3, 10, "█"_cp);
  // The bars start at column 10, so their last column is 9 + width: 66 for 57.
  PrintAt(3, 9 + width, "█"_cp);
  Color(fore, back);
  PrintAt(3, 11, title);
}

char ReadMenuChoice(int tones) {
  for (;;) {
    const Key key = ReadKey();
    if (!key.extended && key.code >= '1' && key.code <= '9') return static_cast<char>(key.code);
    for (int i = 0; i < tones; ++i) FallingTone();
  }
}

}  // namespace qv
