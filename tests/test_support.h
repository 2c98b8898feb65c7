// What the tests of every subsystem share: the buffer sizes engine tables run at, the rule for
// fewer randomised rounds under the sanitizers, engine runs over in-memory streams, CR LF texts,
// scratch directories, channels that fail after a number of bytes, the switch of the file layer's
// fault injection and SHA-256 of a file's bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/errors.h"
#include "platform/file_faults.h"
#include "platform/progress.h"
#include "platform/streams.h"

namespace qv::testing {

// Buffer sizes every engine case runs at where the engine reads through a buffer: tiny ones that
// put buffer boundaries everywhere, and a large one.
inline constexpr std::array<std::size_t, 4> kBufferSizes = {1, 2, 7, 4096};

#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kUnderSanitizer = true;
#elif defined(__has_feature)
inline constexpr bool kUnderSanitizer = __has_feature(address_sanitizer);
#else
inline constexpr bool kUnderSanitizer = false;
#endif

// Rounds of a randomised test: a tenth (at least one) in the sanitizer build, which runs every
// case many times slower.
constexpr int Rounds(int rounds) {
  if (!kUnderSanitizer) return rounds;
  return rounds / 10 > 0 ? rounds / 10 : 1;
}

using EngineRun = std::function<void(ByteReader&, ByteWriter&, const LineProgress&)>;

// run(source, sink, progress) with the source over input at every buffer size; returns the
// output of the first size after checking the others against it.
std::string RunEngine(const std::string& input, const EngineRun& run);

// Raises the Esc trap from the progress of the given line; the engine must let it through.
void ExpectEscPassesThrough(const std::string& input, std::int64_t atLine, const EngineRun& run);

// Each line followed by CR LF.
std::string CrLfLines(const std::vector<std::string>& lines);

// A fresh temporary directory that is the current directory while the object lives, so that
// code working on names in the current directory touches nothing else. Removed with all it holds.
class ScratchDir {
 public:
  explicit ScratchDir(std::string_view prefix = "qv-test");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& Path() const { return path_; }

  // Files by names relative to the current directory; Write creates missing directories.
  static void Write(const std::filesystem::path& name, const std::string& bytes);
  static std::string Read(const std::filesystem::path& name);
  static bool Exists(const std::filesystem::path& name);

 private:
  std::filesystem::path previous_;
  std::filesystem::path path_;
};

// While an InjectFileFaults lives, the host files fail as its plan says (the nth open, read or
// write with the errno given).
class InjectFileFaults {
 public:
  explicit InjectFileFaults(std::vector<FileFault> faults) { SetFileFaults(std::move(faults)); }
  ~InjectFileFaults() { SetFileFaults({}); }
  InjectFileFaults(const InjectFileFaults&) = delete;
  InjectFileFaults& operator=(const InjectFileFaults&) = delete;
};

// Fails with a full disk once limit bytes have been written.
class FullAfter : public OutputChannel {
 public:
  FullAfter(std::string* target, std::size_t limit) : target_(target), limit_(limit) {}
  void Write(const char* data, std::size_t n) override {
    if (target_->size() + n > limit_) RaiseError(kErrDiskFull);
    target_->append(data, n);
  }

 private:
  std::string* target_;
  std::size_t limit_;
};

// Hands out the bytes of a text, then fails once limit bytes were read.
class FailsAfter : public InputChannel {
 public:
  FailsAfter(std::string text, std::size_t limit) : text_(std::move(text)), limit_(limit) {}
  std::size_t Read(char* buffer, std::size_t n) override {
    if (at_ >= limit_) RaiseError(kErrDeviceIo);
    const std::size_t k = std::min({n, limit_ - at_, text_.size() - at_});
    std::memcpy(buffer, text_.data() + at_, k);
    at_ += k;
    return k;
  }
  std::uint64_t Length() const override { return text_.size(); }
  void Seek(std::uint64_t) override {}

 private:
  std::string text_;
  std::size_t limit_;
  std::size_t at_ = 0;
};

// SHA-256 of the bytes as lower-case hex, for tests that prove a file unchanged.
std::string Sha256(std::string_view data);

}  // namespace qv::testing
