/*
 * Locates the directory of the help text from the path of the running executable. An installed
 * copy wins over the source tree, and an empty string means that neither was found.
 */
#include "platform/program_files.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#ifndef QV_SOURCE_TREE
#define QV_SOURCE_TREE ""
#endif

namespace qv {
namespace {

namespace fs = std::filesystem;

// With the error code, a missing or unreadable directory gives false instead of an exception.
bool HasHelp(const fs::path& dir) {
  std::error_code error;
  return fs::is_regular_file(dir / "HELP.TXT", error);
}

// Compares whole path components, so "/src/qv2/app" is not inside "/src/qv", as a comparison of
// string prefixes would have it.
bool Inside(const fs::path& file, const fs::path& dir) {
  const auto [dirEnd, fileAt] = std::mismatch(dir.begin(), dir.end(), file.begin(), file.end());
  return dirEnd == dir.end();
}

}  // namespace

std::string DocumentDirectoryFor(const std::string& exePath, const std::string& sourceTree,
                                 const std::string& sourceData) {
  if (exePath.empty()) return "";
  const fs::path exe = fs::path(exePath).lexically_normal();
  // Two parents up from the file: "/opt/q/bin/quarvelo" leads to "/opt/q/share/quarvelo".
  const fs::path installed = (exe.parent_path().parent_path() / "share" / "quarvelo");
  if (HasHelp(installed)) return installed.string();
  if (!sourceTree.empty() && Inside(exe, fs::path(sourceTree).lexically_normal()) &&
      HasHelp(sourceData)) {
    return sourceData;
  }
  return "";
}

std::string ProgramDocumentDirectory() {
  std::error_code error;
  const fs::path exe = fs::read_symlink("/proc/self/exe", error);
  if (error) return "";
  const std::string tree = QV_SOURCE_TREE;
  return DocumentDirectoryFor(exe.string(), tree, tree.empty() ? "" : tree + "/data");
}

}  // namespace qv
