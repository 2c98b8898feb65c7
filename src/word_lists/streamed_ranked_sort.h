// The merge sort of mode 0 where not even the ranks of the lines fit in memory. The lines are
// ranked chunk by chunk; the ranks, the eight-tape merge simulated over them and the order that
// results stay on the tapes, streamed in blocks. Each chunk's lines are then gathered in that
// order and the chunks interleaved into the file. The result is that of the merge through the
// tapes. File errors pass through as RuntimeError.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "word_lists/line_order.h"

namespace qv {

// Sorts fileName, holding about budget bytes at most (though a chunk of the file is at least
// 4 KiB, its sort in memory about a megabyte, and a file buffer 4 KiB); false,
// the file untouched, when its chunks are more than the merge may read at once or its lines
// too many to number. bufferSize is that of each file. The tapes must be claimed.
bool SortByStreamedRanks(std::string_view fileName, const LineOrder& order, std::uint64_t budget,
                         std::size_t bufferSize);

}  // namespace qv
