/*
 * Wraps the reformatting copy for files given by name: it prepares row 25, opens both streams and
 * passes them to RunReformatCopy, whose progress callback redraws the counter and checks Esc.
 */
#include <charconv>

#include "line_tools/byte_scan.h"
#include "line_tools/reformat_copy.h"
#include "platform/console.h"
#include "platform/files.h"
#include "shell/screen_routines.h"

namespace qv {
namespace {

// "LINE #" and the counter in list form at row 25, column 40; then the Esc check.
void ShowReformatLine(std::int64_t line) {
  // An int64 needs at most 20 characters, sign included, so to_chars cannot run out of room and
  // its error code goes unread.
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, line).ptr;
  Screen& screen = TheScreen();
  screen.PrintAt(25, 40, "LINE # ");
  screen.Print(std::string_view(digits, static_cast<std::size_t>(end - digits)));
  screen.Print(" ");
  CheckEsc();
}

}  // namespace

ReformatCopyResult ReformatCopy(const std::string& source, const std::string& target,
                                const ReformatCopyOptions& options) {
  // Leaves before the target is opened, so an existing target stays untouched.
  if (options.firstLine < 1) return {};
  const ShellState& s = Shell();
  Color(s.cWhite, s.cBlack);
  Blanks(25, 1, 80);
  PrintAt(25, 10, "REFORMATING FILE COPY:");
  CloseAllFiles();
  const auto in = OpenInput(source, kStreamBufferSize);
  const auto out = OpenOutput(target, kStreamBufferSize);
  const ReformatCopyResult result = RunReformatCopy(options, *in, *out, ShowReformatLine);
  out->Close();
  CloseAllFiles();
  PressAnyKey("REFORMATING successful!");
  return result;
}

}  // namespace qv
