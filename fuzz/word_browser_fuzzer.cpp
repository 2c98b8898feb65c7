// The browser's window over any number of records and any keys: no crash, and the window as
// shown always inside the records, top before bottom, at most a screen of rows.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "fuzz_input.h"
#include "platform/keys.h"
#include "word_lists/word_browser.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  const std::int64_t n = in.Int(1, 60);
  const std::uint8_t keys[] = {qv::kScanPageDown,
                               qv::kScanPageUp,
                               qv::kScanHome,
                               qv::kScanEnd,
                               qv::kScanUp,
                               qv::kScanDown,
                               59};
  qv::BrowseWindow window;
  qv::ClampBrowseWindow(window, n);
  for (int step = 0; step < 64; ++step) {
    qv::MoveBrowseWindow(window, n, keys[in.Int(0, 6)]);
    qv::BrowseWindow shown = window;
    qv::ClampBrowseWindow(shown, n);
    if (shown.top < 1 || shown.bottom > n || shown.top > shown.bottom) std::abort();
    if (shown.bottom - shown.top >= qv::kBrowseRows) std::abort();
  }
  return 0;
}
