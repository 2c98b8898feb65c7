#include "app/menu.h"

#include "platform/console.h"

namespace qv {

char ReadMenuChoice(int tones) {
  for (;;) {
    const Key key = ReadKey();
    if (!key.extended && key.code >= '1' && key.code <= '9') return static_cast<char>(key.code);
    for (int i = 0; i < tones; ++i) FallingTone();
  }
}

}  // namespace qv
