// One pass of the balanced eight-way merge of natural runs, over tapes of lines: the merge the
// file sort runs through "WSORT.$1" ... "WSORT.$8" (the simulation over the lines' ranks in
// memory has a leaner form of its own). Each cycle takes one run from every tape that still has
// lines; the smallest head is written first, ties going to the lowest tape.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

namespace qv {

inline constexpr int kTapes = 8;

// The file of tape k (0-7): "WSORT.$1" ... "WSORT.$8".
inline std::string TapeName(int k) { return "WSORT.$" + std::to_string(k + 1); }

// What taking from a tape left there.
enum class TapeStep {
  kRunGoesOn,  // the tape's next line continues the run
  kRunEnded,   // the tape's next line starts a new run, for the next cycle
  kTapeEmpty,
};

// Tapes offers HasLines(k) (before the pass), HeadLess(a, b) (the head of tape a is smaller than
// that of tape b) and Take(k, inRun), which writes the head of tape k and may go on with the
// lines that would be chosen next anyway (those of its run below the heads of the other tapes
// in inRun). Returns the number of runs written.
template <class Tapes>
int MergeTapePass(Tapes& tapes) {
  std::array<bool, kTapes> inRun{};
  std::array<bool, kTapes> hasLines{};
  for (int k = 0; k < kTapes; ++k) inRun[k] = hasLines[k] = tapes.HasLines(k);
  int runs = 0;
  bool cycleEnded = false;
  for (;;) {
    int chosen = -1;
    for (int k = 0; k < kTapes; ++k) {
      if (inRun[k] && (chosen < 0 || tapes.HeadLess(k, chosen))) chosen = k;
    }
    if (chosen < 0) {
      if (cycleEnded) return runs;
      inRun = hasLines;
      cycleEnded = true;
      ++runs;
      continue;
    }
    cycleEnded = false;
    const TapeStep step = tapes.Take(chosen, inRun);
    if (step != TapeStep::kRunGoesOn) inRun[chosen] = false;
    if (step == TapeStep::kTapeEmpty) hasLines[chosen] = false;
  }
}

// The merge simulated over ranks moves elements of a line's rank (high 32 bits) and its number.
inline std::uint32_t RankOf(std::uint64_t element) {
  return static_cast<std::uint32_t>(element >> 32);
}

// Tape k's head while the tape takes part: its rank above the tape's number, so that the
// smallest key is the head the merge chooses, ties going to the lowest tape.
inline constexpr std::uint64_t kOutOfRun = ~std::uint64_t{0};
inline std::uint64_t HeadKey(std::uint64_t element, std::size_t k) {
  return std::uint64_t{RankOf(element)} << 3 | k;
}

inline std::uint64_t SmallestKey(const std::array<std::uint64_t, kTapes>& keys) {
  const std::uint64_t a = std::min(keys[0], keys[1]);
  const std::uint64_t b = std::min(keys[2], keys[3]);
  const std::uint64_t c = std::min(keys[4], keys[5]);
  const std::uint64_t d = std::min(keys[6], keys[7]);
  return std::min(std::min(a, b), std::min(c, d));
}

}  // namespace qv
