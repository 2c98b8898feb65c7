// Removal of unprintable characters: reads any file byte by byte (code 26 included) and writes a
// copy of the allowed characters only. Word mode keeps runs of allowed characters of a minimal
// length, separated by blanks; listing mode keeps printable characters and line ends and marks
// each gap of removed bytes. Progress unit: the line counter (LF in word mode, CR in listing
// mode). Reader and writer errors pass through.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

enum class CallMode;  // the modes operations hand each other (shell/shell_state.h)

struct RemoveUnprintablesOptions {
  bool listingMode = false;
  // Word mode only.
  bool allowSpecial = false;        // codes 128 to 168 and 225
  bool allowSigns = false;          // the signs of 33 to 47, 58 to 64, 91 to 96, 123, 125
  int minWordLength = 3;            // 1 to 9
  bool oneSpaceOnly = true;         // words separated by exactly one blank
  bool retainCrLf = false;          // codes 13 and 10 kept (inside the words)
  bool removeEof = true;            // code 26 dropped
  bool eofToCrLf = false;           // code 26 becomes CR LF (when not removed)
  bool wordStarConversion = false;  // bit 7 cleared before a byte is classified
  std::size_t chunkSize = 1 << 16;  // bytes read at a time
  bool wideVectors = true;          // false: the plain code even where the processor has AVX2
  bool plainWords = false;          // true: word mode byte by byte (the model of the run-wise code)
};

// Writes the cleaned copy of source to copy (which stays open); returns the line count.
std::int64_t RunRemoveUnprintables(const RemoveUnprintablesOptions& options, ByteReader& source,
                                   ByteWriter& copy, const LineProgress& progress = {});

// The operation: its dialogue in word mode.
void RemoveUnprintables();
// The removal as another operation runs it: kIdle the dialogue in word mode;
// kUnprintablesListing the listing-mode copy of sourceName into copyName for the file output,
// which returns kUnprintablesListed once the copy is written (a missing name writes nothing);
// any other mode the cancelled message. Returns mode unless the listing copy was written.
CallMode RemoveUnprintablesFor(CallMode mode);

}  // namespace qv
