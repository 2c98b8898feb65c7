// The progress every engine reports: called with a count (the line about to be processed, from
// 1, unless the engine's header names another unit) between processing steps. The dialog's
// callback draws the status row and may raise the Esc trap, which the engines let through.
#pragma once

#include <cstdint>
#include <functional>

namespace qv {

using LineProgress = std::function<void(std::int64_t)>;

}  // namespace qv
