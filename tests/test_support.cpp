/*
 * Runs engines over in-memory streams and gives tests a scratch directory to work in. Each engine
 * pass gets a reader and a writer of the same buffer size. A ScratchDir changes the current
 * directory of the whole process, which is how the relative names given to Write, Read and Exists
 * come to lie inside it.
 */
#include "test_support.h"

#include <unistd.h>

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "platform/errors.h"

namespace qv::testing {

namespace fs = std::filesystem;

std::string RunEngine(const std::string& input, const EngineRun& run) {
  std::string first;
  for (std::size_t size : kBufferSizes) {
    std::string out;
    auto source = ReaderOver(input, size);
    auto sink = WriterInto(&out, size);
    run(*source, *sink, nullptr);
    sink->Close();
    if (size == kBufferSizes[0]) first = out;
    EXPECT_EQ(out, first) << "buffer size " << size;
  }
  return first;
}

void ExpectEscPassesThrough(const std::string& input, std::int64_t atLine, const EngineRun& run) {
  std::string out;
  auto source = ReaderOver(input, 3);
  auto sink = WriterInto(&out, 3);
  const LineProgress progress = [atLine](std::int64_t line) {
    if (line == atLine) throw EscTrap{};
  };
  EXPECT_THROW(run(*source, *sink, progress), EscTrap);
}

std::string CrLfLines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

ScratchDir::ScratchDir(std::string_view prefix) : previous_(fs::current_path()) {
  std::string pattern = (fs::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
  // mkdtemp replaces the six X's inside pattern, so path_ can be taken from pattern only after the
  // call.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no scratch directory");
  path_ = pattern;
  fs::current_path(path_);
}

ScratchDir::~ScratchDir() {
  std::error_code ignored;
  // The old directory is restored before the removal, so that the process is not left in a deleted
  // one. Errors go into ignored because a destructor must not throw.
  fs::current_path(previous_, ignored);
  fs::remove_all(path_, ignored);
}

void ScratchDir::Write(const fs::path& name, const std::string& bytes) {
  if (name.has_parent_path()) fs::create_directories(name.parent_path());
  std::ofstream(name, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ScratchDir::Read(const fs::path& name) {
  std::ifstream in(name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool ScratchDir::Exists(const fs::path& name) { return fs::exists(name); }

}  // namespace qv::testing
