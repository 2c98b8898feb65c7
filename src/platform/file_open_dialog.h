// The file-open dialog, drawn on the program's own screen: a file-name field (focused, holding
// the pattern "*.*"), the files of the dialog's directory, and its subdirectories with the mapped
// drives. Esc raises the Esc trap as everywhere; Enter on an empty field cancels.
#pragma once

#include <string>

namespace qv {

struct FileOpenResult {
  std::string fileName;  // as on disk, in code-page bytes
  std::string pathName;  // DOS form: "" for the current directory, "SUB", "C:\DATA"
  bool cancelled = false;
};

// Prepares the dialog; false when it cannot work (the current directory cannot be read).
bool LoadFileDialogs();
void UnloadFileDialogs();

// Runs the dialog in the given colours; the screen under it is restored afterwards.
FileOpenResult FileOpen(int fore, int back);

}  // namespace qv
