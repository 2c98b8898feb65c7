// Key scripts come from users' files: the parser must take any bytes without crashing, and a
// script it accepts must name keys that parse back to themselves.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "platform/keys.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view script(reinterpret_cast<const char*>(data), size);
  qv::KeyScriptError error;
  const auto keys = qv::ParseKeyScript(script, &error);
  for (const qv::Key& key : keys) {
    qv::KeyScriptError again;
    const auto parsed = qv::ParseKeyScript(qv::KeyName(key), &again);
    if (parsed.size() != 1 || !(parsed[0] == key)) std::abort();
  }
  return 0;
}
