// Feeds arbitrary terminal reads to the key decoder, arbitrary cells to the colour mapping and
// arbitrary sizes to the small-terminal message: each input is a list of five-byte records (a
// flag byte, then a 32-bit value, little-endian).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/sample_key_codes.h"
#include "platform/terminal_keys.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

void CheckKey(bool functionKey, std::uint32_t value, const qv::TerminalKeyCodes& codes) {
  const qv::TerminalInput input = qv::DecodeTerminalKey(functionKey, value, codes);
  Check((input.kind == qv::TerminalInputKind::kInterrupt) == (!functionKey && value == 3));
  if (input.kind != qv::TerminalInputKind::kKey) return;
  const qv::Key key = input.key;
  if (!functionKey) {
    // A character is always a plain byte, and never the NUL that stands for no key.
    Check(!key.extended && key.code != 0);
  } else if (key.extended) {
    Check((key.code >= qv::kScanF1 && key.code <= qv::kScanF10) ||
          (key.code >= qv::kScanHome && key.code <= qv::kScanDelete));
  } else {
    Check(key.code == qv::kKeyBackspace || key.code == qv::kKeyEnter);
  }
}

void CheckColour(std::uint32_t value) {
  const int fore = static_cast<int>(value & 31);
  const int back = static_cast<int>((value >> 5) & 7);
  for (qv::ColourSupport support :
       {qv::ColourSupport::kNone, qv::ColourSupport::kEight, qv::ColourSupport::kSixteen}) {
    const qv::TerminalStyle style = qv::MapTextModeColour(fore, back, support);
    Check(style.combination >= 0 && style.combination <= qv::kTerminalColourCombinations);
    Check(style.fore >= 0 && style.fore < 16 && style.back >= 0 && style.back < 8);
    Check(style.blink == (fore >= 16));
  }
}

// The message fits the terminal, whatever its size.
void CheckEnlargeMessage(std::uint32_t value) {
  const int width = static_cast<int>(value & 255);
  const int height = static_cast<int>((value >> 8) & 63);
  const std::vector<std::string> lines = qv::EnlargeMessageLines(width, height);
  Check(lines.size() <= static_cast<std::size_t>(height));
  for (const std::string& line : lines) {
    Check(line.size() <= static_cast<std::size_t>(width > 0 ? width : 1));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const qv::TerminalKeyCodes codes = qv::SampleCodes();
  for (std::size_t i = 0; i + 5 <= size; i += 5) {
    const std::uint32_t value = data[i + 1] | (data[i + 2] << 8) | (data[i + 3] << 16) |
                                (static_cast<std::uint32_t>(data[i + 4]) << 24);
    CheckKey((data[i] & 1) != 0, value, codes);
    CheckColour(value);
    CheckEnlargeMessage(value);
  }
  return 0;
}
