// The merge sort of the word list, for the benchmarks: copies a file and sorts the copy in place,
// as the line sort does with its cleaned copy, with this run's memory budget
// (QUARVELO_SORT_MEMORY) and without a dialog in front of it.
// Usage: merge_sort_file MODE SOURCE COPY (MODE 1 compares lines as they are, 0 their upper-case
// forms).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "platform/errors.h"
#include "word_lists/merge_sort.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: merge_sort_file MODE SOURCE COPY\n");
    return 2;
  }
  std::error_code copyError;
  std::filesystem::copy_file(argv[2], argv[3], std::filesystem::copy_options::overwrite_existing,
                             copyError);
  if (copyError) {
    std::fprintf(stderr, "merge_sort_file: %s\n", copyError.message().c_str());
    return 1;
  }
  try {
    qv::MergeSortFile(argv[3], std::atoi(argv[1]));
  } catch (const qv::RuntimeError& error) {
    std::fprintf(stderr, "merge_sort_file: error %d\n", error.code());
    return 1;
  }
  return 0;
}
