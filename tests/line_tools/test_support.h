// Helpers shared by the line-tools engine tests.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace qv::testing_support {

// Buffer sizes every engine case runs with: a normal one and tiny ones for buffer boundaries.
inline constexpr std::array<std::size_t, 4> kBufferSizes = {4096, 1, 2, 7};

// Each line followed by CR LF.
inline std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

}  // namespace qv::testing_support
