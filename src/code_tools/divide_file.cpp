#include "code_tools/divide_file.h"

#include <algorithm>
#include <memory>
#include <string_view>

#include "code_tools/byte_count.h"

namespace qv {
namespace {

constexpr std::size_t kChunkSize = 1 << 16;

// Every position of the source is tested once for the marker of the file written to at that
// moment, with the marker's whole length in view: the bytes before a marker go to the file of
// the previous part, and a marker that is kept goes to the file that it begins and does not
// switch again at the same place. The last bytes of what was read stay undecided until the next
// chunk, as a marker may go on there.
class Divider {
 public:
  Divider(const DivideOptions& options, ByteWriter& first, ByteWriter& second)
      : o_(options),
        files_{&first, &second},
        lookahead_(std::max(options.marker1.size(), options.marker2.size()) - 1) {}

  int Target() const { return target_; }

  // Decides what it can of the bytes read so far, plus chunk; at the end (last) everything.
  void Divide(std::string_view chunk, bool last) {
    pending_.append(chunk);
    const std::string_view data = pending_;
    const std::size_t decidable =
        last ? data.size() : (data.size() > lookahead_ ? data.size() - lookahead_ : 0);
    std::size_t from = 0;
    while (from < decidable) {
      const std::string& marker = target_ == 0 ? o_.marker1 : o_.marker2;
      const std::size_t at = marker.empty() ? data.npos : FindBytes(data, marker, from);
      if (at == data.npos || at >= decidable) {
        files_[target_]->Write(data.substr(from, decidable - from));
        from = decidable;
        break;
      }
      files_[target_]->Write(data.substr(from, at - from));
      Switch();
      if (o_.deleteMarkers) {
        from = at + marker.size();
      } else {
        files_[target_]->Put(data[at]);
        from = at + 1;
      }
    }
    pending_.erase(0, from);
  }

 private:
  void Switch() {
    target_ = 1 - target_;
    if (!o_.newMarker.empty() && (target_ == 1 || !o_.newMarkerOnlyInSecond)) {
      files_[target_]->Write(o_.newMarker);
    }
  }

  const DivideOptions& o_;
  ByteWriter* files_[2];
  std::size_t lookahead_;
  std::string pending_;
  int target_ = 0;
};

}  // namespace

std::int64_t RunDivide(const DivideOptions& options, ByteReader& source, ByteWriter& first,
                       ByteWriter& second, const DivideProgress& progress) {
  Divider divider(options, first, second);
  std::int64_t line = 1;
  const auto buffer = std::make_unique_for_overwrite<char[]>(kChunkSize);
  while (const std::size_t n = source.Read(buffer.get(), kChunkSize)) {
    const std::size_t lines = CountByte(buffer.get(), n, '\n');
    line += static_cast<std::int64_t>(lines);
    if (lines > 0 && progress) progress(line, divider.Target());
    divider.Divide(std::string_view(buffer.get(), n), false);
  }
  divider.Divide({}, true);
  return line;
}

}  // namespace qv
