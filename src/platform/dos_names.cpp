/*
 * Turns DOS-form names into host paths and back. ResolveDosName picks a starting directory from
 * the drive, the leading separator or baseDir, then walks the components, matching each against
 * the listing of the directory reached so far. HostPath runs it on the real file system with the
 * run's drive table and raises errors where the decoder only reports. DosFormOfHostPath goes the
 * other way for display, using the same table.
 */
#include "platform/dos_names.h"

#include <dirent.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/cp437.h"
#include "platform/errors.h"
#include "platform/text_case.h"

namespace qv {
namespace {

// Empty parts are dropped, so leading, doubled and trailing separators leave no trace: "\A\\B\"
// gives A and B.
std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (const char c : path) {
    if (c == '\\' || c == '/') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current.push_back(c);
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

std::string JoinHost(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// The host entry in dir that matches the code-page component without case, if any.
std::optional<std::string> MatchEntry(const std::string& dir, const std::string& component,
                                      const DirectoryLister& list) {
  const auto entries = list(dir.empty() ? "." : dir);
  if (!entries) return std::nullopt;
  const std::string wanted = ToUpper(component);
  const std::string exact = Cp437ToUtf8(component);
  // The exact spelling is tried first, because a host directory may hold both "a.txt" and "A.TXT";
  // failing that, the first match in listing order wins.
  for (const auto& entry : *entries) {
    if (entry == exact) return entry;
  }
  for (const auto& entry : *entries) {
    if (ToUpper(Cp(entry)) == wanted) return entry;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::string>> ListHostDirectory(const std::string& dir) {
  DIR* d = opendir(dir.c_str());
  if (d == nullptr) return std::nullopt;
  std::vector<std::string> names;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(d);
  return names;
}

namespace {

DriveTable& RunDrives() {
  // Built on first use, so the environment is read once; an entry for C there replaces the default
  // root.
  static DriveTable drives = [] {
    DriveTable table{{'C', "/"}};
    if (const char* env = std::getenv("QUARVELO_DRIVES")) {
      for (const auto& [letter, dir] : ParseDriveTable(env)) table[letter] = dir;
    }
    return table;
  }();
  return drives;
}

}  // namespace

DriveTable ParseDriveTable(std::string_view text) {
  DriveTable table;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find(';', start);
    // The last entry has no semicolon and runs to the end of the text; start then becomes size +
    // 1, which ends the loop.
    if (end == std::string_view::npos) end = text.size();
    const std::string_view entry = text.substr(start, end - start);
    if (entry.size() >= 3 && entry[1] == '=') {
      const char letter = UpperChar(entry[0]);
      if (letter >= 'A' && letter <= 'Z') table[letter] = std::string(entry.substr(2));
    }
    start = end + 1;
  }
  return table;
}

const DriveTable& Drives() { return RunDrives(); }
void SetDrives(DriveTable drives) { RunDrives() = std::move(drives); }

ResolvedName ResolveDosName(std::string_view dosName, const DriveTable& drives,
                            const DirectoryLister& list, const std::string& baseDir) {
  std::string dir = baseDir;
  std::string_view rest = dosName;
  // "D:X.TXT" and "D:\X.TXT" lead to the same place, since a drive has no current directory of its
  // own here.
  if (rest.size() >= 2 && rest[1] == ':') {
    const auto it = drives.find(UpperChar(rest[0]));
    if (it == drives.end()) return {"", false};
    dir = it->second;
    rest.remove_prefix(2);
    if (dir.empty()) dir = "/";
  } else if (!rest.empty() && (rest[0] == '\\' || rest[0] == '/')) {
    dir = "/";
  }
  for (const auto& component : SplitComponents(rest)) {
    if (component == "." || component == "..") {
      dir = JoinHost(dir, component);
      continue;
    }
    const auto match = MatchEntry(dir, component, list);
    // A component without a match is kept, so that a file yet to be created also gets a path.
    dir = JoinHost(dir, match ? *match : Cp437ToUtf8(component));
  }
  if (dir.empty()) dir = ".";
  return {dir, true};
}

std::string HostPath(std::string_view dosName, const std::string& baseDir) {
  // Checked before resolving, because ResolveDosName would turn an empty name into the base
  // directory.
  if (TrimBlanks(dosName).empty()) RaiseError(kErrBadFileName64);
  const ResolvedName resolved = ResolveDosName(dosName, Drives(), ListHostDirectory, baseDir);
  if (!resolved.driveMapped) RaiseError(kErrDeviceUnavailable);
  return resolved.hostPath;
}

std::string DosFormOfHostPath(const std::string& hostPath) {
  namespace fs = std::filesystem;
  std::error_code ec;
  const fs::path absolute = fs::weakly_canonical(fs::absolute(hostPath, ec), ec);
  const fs::path cwd = fs::current_path(ec);
  auto toDos = [](const fs::path& p) {
    std::string s = Cp(p.generic_string());
    for (char& c : s) {
      if (c == '/') c = '\\';
    }
    return ToUpper(s);
  };
  const auto rel = absolute.lexically_relative(cwd);
  // An empty result means that no relative form exists, and a leading ".." that the path lies
  // outside the current directory.
  if (!rel.empty() && *rel.begin() != "..") {
    return rel == "." ? std::string() : toDos(rel);
  }
  // The longest mapped drive directory that holds the path.
  char bestLetter = 0;
  std::size_t bestLength = 0;
  for (const auto& [letter, dir] : Drives()) {
    const fs::path root = fs::weakly_canonical(fs::path(dir), ec);
    const auto inside = absolute.lexically_relative(root);
    if (inside.empty() || *inside.begin() == "..") continue;
    const std::size_t length = root.generic_string().size();
    // Drive directories may nest. With C: at "/" and D: at "/mnt/data", the path "/mnt/data/x"
    // lies in both; the root of 9 characters beats the one of 1, and the result is "D:\X".
    if (bestLetter == 0 || length > bestLength) {
      bestLetter = letter;
      bestLength = length;
    }
  }
  // No drive holds the path, so it is shown absolute and without a letter.
  if (bestLetter == 0) return toDos(absolute);
  const fs::path root = fs::weakly_canonical(fs::path(Drives().at(bestLetter)), ec);
  const auto inside = absolute.lexically_relative(root);
  std::string tail = inside == "." ? std::string() : toDos(inside);
  return std::string(1, bestLetter) + ":\\" + tail;
}

}  // namespace qv
