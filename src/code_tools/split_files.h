// Splitting and reuniting: cuts any file into numbered pieces (prefix + "001" ... "999") after a
// number of lines, a number of bytes or every occurrence of a control code, and joins such pieces
// again in order of their numbers. Bytes are copied unchanged (code 26 only ends a split by lines).
// Progress unit: the line counter of the current piece (1 plus its LFs), reported once for every
// run of bytes that holds an LF. Stream errors and the Esc trap from the progress pass through.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/streams.h"

namespace qv {

enum class SplitWay { kLines, kBytes, kControlCode };

struct SplitOptions {
  SplitWay way = SplitWay::kLines;
  std::int64_t limit = 1;  // lines (kLines) or bytes (kBytes) per piece, at least 1
  int controlCode = 13;    // kControlCode: every piece but the last ends with this code
};

inline constexpr int kMostPieces = 999;
// The buffer size for sources, pieces and targets; the engines read chunks of it. Copying does
// little with each byte, so the calls to the system weigh most: large chunks make few of them.
inline constexpr std::size_t kSplitBufferSize = 1 << 20;

// "ASC." for pieces cut by lines, "BIN." for the others.
std::string_view PiecePrefix(SplitWay way);
// The prefix and the number (1-999) as three digits: "ASC.007".
std::string PieceName(std::string_view prefix, int number);

// Creates (or replaces) the piece of that name.
using CreatePiece = std::function<std::unique_ptr<ByteWriter>(const std::string& name)>;
// Opens the piece of that name, or returns nullptr when there is none.
using OpenPiece = std::function<std::unique_ptr<ByteReader>(const std::string& name)>;
// The piece number and its line counter (1 at its start).
using PieceProgress = std::function<void(int piece, std::int64_t line)>;

// Writes source into pieces 1, 2, ... (piece 999 takes the rest), created and closed in order:
// each piece is closed before the next is created, except in a split by bytes of a host file,
// whose full pieces are written a few at a time on threads (the progress still comes in order,
// on this thread). Returns the number of the last piece.
// Requires: limit >= 1 for lines and bytes, controlCode 1-255.
int RunSplit(const SplitOptions& options, ByteReader& source, const CreatePiece& create,
             const PieceProgress& progress);

// Appends pieces prefix + "001", "002", ... to target up to the first missing number. Returns
// the number of the last piece found, 0 when the first is missing.
int RunReunite(std::string_view prefix, const OpenPiece& open, ByteWriter& target,
               const PieceProgress& progress);

// Menu II choice 5: split, reunite, divide and splice.
void SplitSpliceFiles();

}  // namespace qv
