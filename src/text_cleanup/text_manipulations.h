// Text manipulations: reads the text lines of a source and writes each one trimmed, changed in
// case (all lower, all upper, first letters upper) or corrected in punctuation, capitals and
// blanks, then indented, with CR LF; the copy ends with code 26. Blocks of lines are changed on
// several threads and written in order. Progress: the number of the line (from 1) at the start
// of every block of 1024 lines, reported in order as the lines are written. The Esc trap and
// file errors raised there or by the streams pass through.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/progress.h"
#include "platform/streams.h"
#include "text_cleanup/text_lines.h"

namespace qv {

enum class CaseChoice {
  kLower = 1,        // upper to lower case
  kUpper = 2,        // lower to upper case
  kFirstUpper = 3,   // first letter of every word upper, the others lower
  kPunctuation = 4,  // punctuation, capitals and blanks corrected
};

struct TextManipulationsOptions {
  CaseChoice choice = CaseChoice::kLower;
  bool keepFirstLetters = false;   // lower case: each word's first letter keeps its case
  bool specialCharacters = false;  // the code-page letters of 128 to 165 are handled too
  bool sharpS = false;             // "ß" inside a word becomes "ss" ("SS" in upper case)
  bool moreWordStarts = false;     // first upper: codes 32-64 and 91-96 start a word
  bool umlautsAsFirst = false;  // first upper: Ä, Ö, Ü, ä, ö, ü at a word start to Ae, Oe, Ue
  bool accentsAsFirst = false;  // first upper: the accented letters at a word start plain
  bool umlautPairs = false;     // ä, ö, ü to ae, oe, ue (first upper, lower case inside
                                // words; upper case: all umlauts to AE, OE, UE)
  bool accentsToCapitals = false;  // upper case: the accented letters to plain capitals
  bool trimLines = false;          // blanks removed at both ends before the change
  int indent = 0;                  // 0-80 blanks put before every changed line
  bool severalFullStops = false;   // punctuation: ".." sequences are kept
  bool vectors = true;             // false: byte by byte only, the reference for the tests
  unsigned threads = 0;            // the threads that change blocks of lines; 0: as many as fit
  std::size_t blockBytes = kCleanupChunk;  // the size of those blocks
};

// Returns the number of lines read.
std::int64_t RunTextManipulations(const TextManipulationsOptions& options, ByteReader& source,
                                  ByteWriter& sink, const LineProgress& progress);

// Menu II choice 1: the "TEXT MANIPULATIONS" menu. Its choice 7 returns with callMode 17, asking
// Menu II to run the removal of unprintable characters.
void TextManipulations();

}  // namespace qv
