// Where the program's own files lie: the help and documentation it lists are installed beside
// the executable (PREFIX/bin/quarvelo finds PREFIX/share/quarvelo), so a moved prefix still
// finds them; a build run from the source tree uses the tree's data/ folder.
#pragma once

#include <string>

namespace qv {

// The host directory of "HELP.TXT" and "QUARVELO.DOC", or empty when none is found.
std::string ProgramDocumentDirectory();

// The rule behind it, for a given executable path: `exePath`'s ../share/quarvelo when that holds
// HELP.TXT, else `sourceData` when the executable lies inside `sourceTree`, else empty.
std::string DocumentDirectoryFor(const std::string& exePath, const std::string& sourceTree,
                                 const std::string& sourceData);

}  // namespace qv
