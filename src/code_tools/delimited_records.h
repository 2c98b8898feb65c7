// Delimited records to fixed-length fields: reads a delimited data base byte-wise, cuts it into
// records and fields at the old delimiters (a field delimiter between double quotes does not
// count when it is one code) and writes every field fitted to its length, with the new
// delimiters. A measuring pass finds the longest value of every field first. Progress is
// reported per line (LF byte) read, or per piece of the source converted in threads; the Esc
// trap and file errors raised there pass through.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

// Field types: 0 not formatted (only cut when too long), 1 left-adjusted and 2 right-adjusted,
// 3 and 4 the same with only the signs of numbers kept.
struct RecordField {
  int length = 0;
  int type = 0;
};

struct DelimitedOptions {
  std::vector<RecordField> fields;  // n fields
  std::string oldFieldDelimiter;    // 1 to 99 codes
  std::string oldRecordDelimiter;   // empty: records end only by presuming
  std::string newFieldDelimiter;
  std::string newRecordDelimiter;
  bool cleaning = false;          // TAB and 255 to blanks, other codes below 32 removed
  bool presume = false;           // a record also ends after its n-th field
  bool leftAdjust = true;         // measuring: leading blanks do not count
  bool variableOutput = false;    // trailing blanks removed from every written field
  bool trailingDelimiter = true;  // the new field delimiter after the last field too
};

enum class DelimitedPass { kCalculate, kHandle };

// Fits value into length: trimmed of blanks when the type is not 0 or it is too long, only the
// signs "0123456789,-+.'" kept for types 3 and 4, cut or padded with blanks (in front for types
// 2 and 4).
void FitField(std::string& value, int length, int type);

// Before the measuring pass: every type from leftAdjust, every length 0 (79 when fields keep
// their leading blanks and trailing blanks are removed anyway).
void PrepareCalculation(DelimitedOptions& options);

// One pass over the source. kCalculate raises the fields' lengths to the longest value found
// and writes nothing; kHandle writes the records to sink. A field text above 32767 bytes raises
// error 14 (out of string space). Returns the number of LF bytes read. The source is read in
// blocks of blockSize bytes (small ones in tests, so that delimiters cross block boundaries).
// Where every record delimiter ends a record (a field delimiter of one code that does not start
// it, a record delimiter that cannot overlap itself), the source is converted in pieces of
// about a quarter block on `threads` threads (0: as many as pay; 1: none), with the same copy and
// lengths; progress then comes once a piece, with the lines up to its end.
std::int64_t RunDelimitedPass(DelimitedPass pass, DelimitedOptions& options, ByteReader& source,
                              ByteWriter& sink, const LineProgress& progress,
                              std::size_t blockSize = kDefaultBufferSize, unsigned threads = 0);

}  // namespace qv
