// The search list streamed in chunks, for lists too large to index as a whole.
#pragma once

#include <cstdint>

#include "platform/progress.h"
#include "search_replace/list_chunk.h"
#include "search_replace/list_line.h"
#include "search_replace/list_replace.h"
#include "search_replace/text_scan.h"

namespace qv {

// The replacement with a streamed list: first is the chunk already loaded, the loader stands at the
// entries after it.
std::int64_t RunStreamingListReplace(const ListReplaceOptions& options, const ListChunk& first,
                                     ListLoader& loader, LineScanner& lines, ListOutput& output,
                                     const LineProgress& progress);

}  // namespace qv
