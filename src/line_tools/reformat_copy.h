// The reformatting copy: reads a source byte by byte (code 26 is an ordinary byte unless told to
// stop there) and writes CR LF lines of at most a given length, broken at break characters, with
// optional line numbers and with control codes left out, shown as symbols or written in braces.
// Progress unit: the source line counter after every line end read. Reader and writer errors
// pass through.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/cp437.h"
#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

struct ReformatCopyOptions {
  std::int64_t firstLine = 1;  // below 1: nothing is done
  std::int64_t lastLine = 0;   // 0: to the end of the source
  std::int64_t lineLength = 80;
  int codeMode = 0;        // 0 codes left out, 1 symbols, 2 "{code}"
  int stopAtEof = 1;       // 1: the first code 26 ends the reading
  int spaceMode = 0;       // 0 keep, 1 drop leading blanks of output lines, 2 divide words
  int lineNumberMode = 0;  // 0 none, 1 source line numbers, 2 running numbers on non-empty lines
  // Literal braces become square brackets (codeMode 2 in a screen listing, whose viewer colours
  // the text between braces: kNumberedBracedListing and kBracedListing).
  bool bracesToBrackets = false;
  std::size_t chunkSize = 1 << 16;  // bytes read at a time
};

struct ReformatCopyResult {
  bool ran = false;              // false when firstLine was below 1
  std::int64_t linesInCopy = 0;  // the lines written, the closing line included
  std::int64_t lineEndsRead = 0;
  std::int64_t lastLine = 0;  // the range's end: options.lastLine, or lineEndsRead for 0
};

// The number mark that ends a line number written by the copy.
inline constexpr char kNumberMark = Glyph("º");

ReformatCopyResult RunReformatCopy(const ReformatCopyOptions& options, ByteReader& source,
                                   ByteWriter& target, const LineProgress& progress = {});

// The file output's entry: copies source to target with the progress on row 25 and
// "REFORMATING successful!" at the end. A firstLine below 1 does nothing (ran stays false).
ReformatCopyResult ReformatCopy(const std::string& source, const std::string& target,
                                const ReformatCopyOptions& options);

}  // namespace qv
