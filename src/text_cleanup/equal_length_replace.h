// Equal-length text replacement: copies any file byte by byte (code 26 included) and hands every
// run of at least 3 text characters, in pieces of up to 80, to a presenter that may replace a
// piece; a replacement is cut or padded with blanks to the piece's length, so the copy has
// exactly the source's size. Progress is reported per CR (the line count from 1), after a stop
// once for every block of the rest that holds a CR; the Esc trap and file errors raised there,
// by the presenter or by the streams pass through.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/progress.h"
#include "platform/streams.h"

namespace qv {

inline constexpr std::size_t kPatchPiece = 80;  // the most characters presented at once
inline constexpr std::size_t kPatchMinimalRun = 3;

// The presenter's answer for one piece.
struct PatchAnswer {
  enum Kind { kKeep, kReplace, kStop } kind = kKeep;
  std::string text;  // kReplace: the new text, of any length
};

class PatchPresenter {
 public:
  virtual ~PatchPresenter() = default;
  // A run is about to be presented.
  virtual void StartRun() = 0;
  virtual PatchAnswer Ask(std::string_view piece) = 0;
  // After the answer: the piece as written, and whether the user has stopped.
  virtual void Written(std::string_view piece, bool stopped) = 0;
};

// Whether byte is a text character: codes 32-122 and ü ä Ä ö Ö Ü ß.
bool IsPatchText(std::uint8_t byte);

// A replacement cut or padded with blanks to length.
std::string FitToLength(std::string_view text, std::size_t length);

// Copies source into sink; returns the line count (1 plus the CRs read).
std::int64_t RunEqualLengthReplace(ByteReader& source, ByteWriter& sink, PatchPresenter& presenter,
                                   const LineProgress& progress);

// Choice 8 of the text manipulations; its dialog starts at row 8 under their title.
void EqualLengthReplace();

}  // namespace qv
