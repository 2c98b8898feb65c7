// The merge sort of any text: no crash, and the same file from the sort in memory, from the
// tapes on disk and from a budget in between (where mode 0 works from the lines' ranks), in every
// compare mode. Each run works in a scratch directory of its own, where
// the tapes are made, and returns to the directory libFuzzer writes its corpus in.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fuzz_input.h"
#include "word_lists/merge_sort.h"

namespace {

namespace fs = std::filesystem;

// In the scratch directory while it lives.
class InScratch {
 public:
  InScratch() : previous_(fs::current_path()) { fs::current_path(Scratch()); }
  ~InScratch() { fs::current_path(previous_); }
  InScratch(const InScratch&) = delete;
  InScratch& operator=(const InScratch&) = delete;

 private:
  static const fs::path& Scratch() {
    static const fs::path dir = [] {
      std::string pattern = (fs::temp_directory_path() / "qv-sort-fuzz-XXXXXX").string();
      if (::mkdtemp(pattern.data()) == nullptr) std::abort();
      return fs::path(pattern);
    }();
    return dir;
  }

  fs::path previous_;
};

std::string SortedBy(const qv::MergeSortOptions& options, const std::string& text) {
  std::ofstream("SORT.TXT", std::ios::binary | std::ios::trunc) << text;
  qv::RunMergeSort(options, "SORT.TXT");
  std::ifstream in("SORT.TXT", std::ios::binary);
  std::ostringstream sorted;
  sorted << in.rdbuf();
  return sorted.str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  qv::fuzzing::FuzzInput in(data, size);
  qv::MergeSortOptions options;
  options.mode = in.Int(0, 2);
  const int between = in.Int(0, 1 << 20);
  const std::string text = in.Rest();
  const InScratch scratch;
  options.memoryBudget = std::uint64_t{1} << 30;
  const std::string inMemory = SortedBy(options, text);
  options.memoryBudget = 1;
  options.bufferSize = 7;
  if (SortedBy(options, text) != inMemory) std::abort();
  options.memoryBudget = 64 + static_cast<std::uint64_t>(between) % (4 * text.size() + 4096);
  options.bufferSize = 1 + static_cast<std::size_t>(between % 13);
  if (SortedBy(options, text) != inMemory) std::abort();
  return 0;
}
