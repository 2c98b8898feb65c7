// The patch copies any bytes with any answers: the copy keeps the source's size, and every byte
// that is no text character stays in its place.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/streams.h"
#include "text_cleanup/equal_length_replace.h"

namespace {

// Answers taken from the fuzz data, one byte each.
class BytePresenter : public qv::PatchPresenter {
 public:
  explicit BytePresenter(std::string_view answers) : answers_(answers) {}
  void StartRun() override {}
  qv::PatchAnswer Ask(std::string_view piece) override {
    if (piece.empty() || piece.size() > qv::kPatchPiece) __builtin_trap();
    const unsigned char a = next_ < answers_.size() ? answers_[next_++] : 0;
    if (a % 4 == 0) return {qv::PatchAnswer::kStop, ""};
    if (a % 4 == 1) return {};
    return {qv::PatchAnswer::kReplace, std::string(a % 97, static_cast<char>(a))};
  }
  void Written(std::string_view piece, bool) override {
    if (piece.empty() || piece.size() > qv::kPatchPiece) __builtin_trap();
  }

 private:
  std::string_view answers_;
  std::size_t next_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const std::size_t split = size == 0 ? 0 : data[0] % (size + 1);
  const std::string_view answers = all.substr(0, split);
  const std::string input(all.substr(split));
  std::string out;
  auto source = qv::ReaderOver(input, 7);
  auto sink = qv::WriterInto(&out, 7);
  BytePresenter presenter(answers);
  qv::RunEqualLengthReplace(*source, *sink, presenter, nullptr);
  sink->Close();
  if (out.size() != input.size()) __builtin_trap();
  for (std::size_t i = 0; i < input.size(); ++i) {
    const auto b = static_cast<std::uint8_t>(input[i]);
    if (!qv::IsPatchText(b) && out[i] != input[i]) __builtin_trap();
  }
  return 0;
}
