// Sorts a text file line by line in place. The result is that of a balanced eight-way merge of
// natural runs through the tapes "WSORT.$1" ... "WSORT.$8", repeated until one run is left,
// including the order of lines that compare equal in mode 0. Files that fit the memory budget are
// sorted in memory, in threads. Beyond it, mode 0 finds that order from the ranks of the lines
// alone, in memory while they fit (ranked_sort.h), else streamed through the tapes
// (streamed_ranked_sort.h); mode 1 counts distinct lines while they fit (a word list); other
// files go through the tapes on disk. Lines are read by the text rules and written
// with CR LF. File errors pass through as RuntimeError; Esc is never checked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/files.h"

namespace qv {

inline constexpr std::uint64_t kDefaultSortMemory = std::uint64_t{1} << 30;

// The memory budget of this run: QUARVELO_SORT_MEMORY (bytes, or with a suffix K, M or G) when
// set and valid, else 1 GiB.
std::uint64_t SortMemoryBudget();

struct MergeSortOptions {
  // 1: compare lines as they are; 0: compare their upper-case forms; any other value: no line
  // is smaller than another, so the file is rewritten unchanged.
  int mode = 1;
  // Peak memory for lines and their index; a file that needs more is sorted on disk.
  std::uint64_t memoryBudget = kDefaultSortMemory;
  // Buffer of each file on the disk path; 0 derives it from the budget.
  std::size_t bufferSize = 0;
};

// Whether fileName is one of the tapes, which every sort overwrites and then deletes.
bool IsSortTape(std::string_view fileName);

// The tapes claimed as work files (files.h): error 55 when one of them is the file to sort or the
// protected source; they are deleted when the claims end.
std::vector<std::unique_ptr<WorkFile>> ClaimSortTapes(std::string_view fileName);

// Requires: fileName names an existing file. All open files are closed first; the tapes are
// gone on every way out.
void RunMergeSort(const MergeSortOptions& options, std::string_view fileName);

// The sort as the word list and the line sort call it, with this run's memory budget.
void MergeSortFile(std::string_view fileName, int mode);

}  // namespace qv
