// The parts of the split-and-splice dialog that live in files of their own: dividing and
// splicing, and the status row they share with splitting and reuniting.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "shell/processing_frame.h"

namespace qv {

// How a function of the menu ends: the press-any-key message, the cancellation message, or a
// return without either.
enum class FunctionEnding { kDone, kCancelled, kLeft };

FunctionEnding DivideFileDialog();
FunctionEnding SpliceFilesDialog();

// A counter between two texts on a status row whose texts change now and then (the piece, the
// file written to): columns 3 to 78 are blanked whenever they do.
class ChangingStatus {
 public:
  explicit ChangingStatus(int row) : row_(row) {}
  // The texts around the count from now on.
  void SetTexts(const std::string& lead, const std::string& trail);
  // lead, the count in list form and trail at column 9, cursor hidden; then the Esc check.
  void Show(std::int64_t count);

 private:
  int row_;
  std::string lead_;
  std::string trail_;
  std::optional<CounterText> counter_;
  bool changed_ = false;
};

}  // namespace qv
