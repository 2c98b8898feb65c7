// The merge sort where the order of lines that compare equal without being the same bytes must be
// simulated and the simulation does not fit in memory beside the text. The ranks of the lines'
// keys are found first (the whole text in memory, or chunk by chunk with the chunks' keys merged
// through the tapes), the eight-tape merge is simulated over the ranks alone, and every line is
// then copied to its place in the file. The result is the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

#include "word_lists/line_order.h"

namespace qv {

// Sorts fileName given its lines in file order, each as the rank of its key (high 32 bits) and
// its number (low 32 bits), and keyLengths[r], the length of the keys of rank r. False, the file
// untouched, when the simulation and the copying pass the budget. bufferSize is that of each
// file.
bool PlaceRankedLines(std::string_view fileName, std::vector<std::uint64_t> lines,
                      std::vector<std::uint32_t> keyLengths, std::uint64_t budget,
                      std::size_t bufferSize);

// Ranks the lines of fileName chunk by chunk within the budget, then places them as above. False,
// the file untouched, when the lines are too many for the budget. The tapes must be claimed.
bool SortByRanks(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                 std::size_t bufferSize);

}  // namespace qv
