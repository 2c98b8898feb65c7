// DOS names are typed by users: resolution must take any bytes against any directory tree.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view name(reinterpret_cast<const char*>(data), size);
  const qv::DriveTable drives = qv::ParseDriveTable(name);
  qv::DriveTable withC = drives;
  withC['C'] = "/";
  const qv::DirectoryLister list = [](const std::string& dir) {
    return std::optional<std::vector<std::string>>(
        std::vector<std::string>{"Data", "x.TXT", dir.substr(0, 3)});
  };
  const auto resolved = qv::ResolveDosName(name, withC, list);
  if (resolved.driveMapped && resolved.hostPath.empty()) __builtin_trap();
  return 0;
}
