// Data-bank conversions on fixed field positions: SDF lines (fields at fixed positions of each
// text line) to delimited or RANDOM records, SDF fields re-arranged, and RANDOM records (fixed
// lengths, no delimiters) to delimited ones. Progress is reported per line or record written
// (per piece of lines converted in threads); the Esc trap and file errors raised there or by the
// streams pass through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

struct SdfField {
  int length = 1;    // 1-9999
  int position = 1;  // the field's first position in the line, from 1
  int signs = 1;     // re-arranging: the signs taken from the position
};

// Requires: at least one field; lengths, positions and signs from 1.
struct FixedFieldOptions {
  std::vector<SdfField> fields;
  std::string newFieldDelimiter;
  std::string newRecordDelimiter;
  bool variableOutput = false;    // SDF to delimited: blanks around each field removed
  bool quoteEveryField = false;   // SDF to delimited with a one-code field delimiter
  bool controlToBlank = false;    // RANDOM to delimited: codes below 32 become blanks
  bool trailingDelimiter = true;  // the new field delimiter after the last field too
};

// Choice 3: every text line to one record. With a one-code field delimiter a double quote in a
// field becomes "'", and a field holding the delimiter (or every field, when asked) is quoted.
// Returns the number of lines. Read in blocks of blockSize bytes; the lines are converted in
// pieces of about a quarter block on `threads` threads (0: as many as pay; 1: none), progress
// then coming once a piece with the lines up to its end.
std::int64_t ConvertSdfToDelimited(const FixedFieldOptions& options, ByteReader& source,
                                   ByteWriter& sink, const LineProgress& progress,
                                   std::size_t blockSize = kDefaultBufferSize,
                                   unsigned threads = 0);

// Choice 4: for every text line the fields in their new order, each taken with its signs from
// its position, trimmed and cut when longer than its length, padded with blanks when shorter.
std::int64_t RearrangeSdf(const FixedFieldOptions& options, ByteReader& source, ByteWriter& sink,
                          const LineProgress& progress);

// Choice 5: the bytes cut into fields of their lengths, the delimiters written after them; a
// code 26 ends the data; a last, incomplete record is written without delimiters after it.
// Progress counts the records completed. Read in blocks of blockSize bytes.
std::int64_t ConvertRandomToDelimited(const FixedFieldOptions& options, ByteReader& source,
                                      ByteWriter& sink, const LineProgress& progress,
                                      std::size_t blockSize = kDefaultBufferSize);

// Utilities choice 3: the data-bank tools.
void DataBankTools();

}  // namespace qv
