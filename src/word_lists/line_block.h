// Text lines gathered into large blocks before they go to a writer: word lists hold tens of
// millions of lines of a few bytes, where a write call per line costs more than the copying.
#pragma once

#include <cstddef>
#include <memory>
#include <string_view>

#include "platform/streams.h"

namespace qv {

class LineBlock {
 public:
  explicit LineBlock(ByteWriter& out) : out_(out), block_(new char[kSize]) {}

  // The line and CR LF.
  void Add(std::string_view line) {
    if (size_ + line.size() + 2 > kSize) Flush();
    if (line.size() + 2 > kSize) {
      out_.WriteLine(line);
      last_ = {};
      return;
    }
    char* to = block_.get() + size_;
    for (std::size_t i = 0; i < line.size(); ++i) to[i] = line[i];
    to[line.size()] = '\r';
    to[line.size() + 1] = '\n';
    last_ = std::string_view(to, line.size());
    size_ += line.size() + 2;
  }

  // The line added last, until the next Add or Flush; empty when it did not fit a block.
  std::string_view Last() const { return last_; }

  // Hands what was gathered to the writer; call it before the writer is closed.
  void Flush() {
    out_.Write(std::string_view(block_.get(), size_));
    size_ = 0;
    last_ = {};
  }

 private:
  static constexpr std::size_t kSize = std::size_t{1} << 16;
  ByteWriter& out_;
  std::unique_ptr<char[]> block_;
  std::size_t size_ = 0;
  std::string_view last_;
};

}  // namespace qv
