// DOS-form names ("C:\DATA\X.TXT") and host paths. The decoder is pure: directory contents come
// through a callback so that tests need no file system.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qv {

// Drive letter (upper case) to host directory. "C" is the root unless the table says otherwise.
using DriveTable = std::map<char, std::string>;

// Parses "D=/mnt/data;E=/media/usb" (letters of either case); malformed entries are skipped.
DriveTable ParseDriveTable(std::string_view text);

// The drive table of this run: C: is "/", then QUARVELO_DRIVES.
const DriveTable& Drives();
void SetDrives(DriveTable drives);

// Lists the entry names (UTF-8) of a host directory; nullopt when it is not a directory.
using DirectoryLister = std::function<std::optional<std::vector<std::string>>(const std::string&)>;

struct ResolvedName {
  std::string hostPath;  // empty when the drive is not mapped
  bool driveMapped = true;
};

// Maps a DOS-form name (code-page bytes, "\" or "/" separators, optional drive) to a host path.
// Each component is matched against the existing entries without regard to case; a component
// that matches nothing is kept as the program holds it, converted to UTF-8.
// A name without drive or leading separator is relative to baseDir (a host directory; empty:
// the current directory).
ResolvedName ResolveDosName(std::string_view dosName, const DriveTable& drives,
                            const DirectoryLister& list, const std::string& baseDir = "");

// The host directory entries of dir (without "." and ".."), or nullopt.
std::optional<std::vector<std::string>> ListHostDirectory(const std::string& dir);

// The real-file-system form of ResolveDosName with the run's drive table; raises error 68 for an
// unmapped drive and 64 for an empty name.
std::string HostPath(std::string_view dosName, const std::string& baseDir = "");

// The DOS form of a host path for display: relative to the current directory when inside it
// ("" for the current directory itself), else with the drive letter whose directory holds it.
std::string DosFormOfHostPath(const std::string& hostPath);

}  // namespace qv
