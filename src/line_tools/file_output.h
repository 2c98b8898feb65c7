// The file output: formatted listings on the screen, print-outs and copies through the
// reformatting copy, the quick listing of any file or of the program's help and documentation,
// and the hex dump.
#pragma once

#include <string>

namespace qv {

// Main-menu choice 4.
void FileOutput();

// The host directory that holds the installed "HELP.TXT" and "QUARVELO.DOC", read when the
// current directory has no such file; empty for none.
std::string& InstalledDocumentDirectory();

}  // namespace qv
