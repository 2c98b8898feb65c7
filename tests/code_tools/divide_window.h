// The divide as a window of bytes read one by one, tested for the marker of the current target
// whenever its first byte or its length changes: the reference the engine must agree with.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <utility>

#include "code_tools/divide_file.h"

namespace qv::testing {

// The bytes read but not yet written, tested for the marker of the current target whenever
// their first byte or their length changes.
class Divider {
 public:
  Divider(const DivideOptions& options, std::string& first, std::string& second)
      : o_(options),
        files_{&first, &second},
        longest_(std::max(options.marker1.size(), options.marker2.size())) {}

  void Append(char b) {
    window_.push_back(b);
    TestFront();
    if (window_.size() - start_ > longest_) WriteFront();
  }

  // At the end every byte left still comes to the front and is tested there before it is
  // written, so that a marker in the last bytes switches (and is deleted) too.
  void Finish() {
    while (start_ < window_.size()) {
      TestFront();
      if (start_ < window_.size()) WriteFront();
    }
  }

  int Target() const { return target_; }

 private:
  // A marker found without deletion stays in front; it must not switch again, not even where
  // both markers are equal.
  void TestFront() {
    while (!frontSwitched_ && StartsWith(target_ == 0 ? o_.marker1 : o_.marker2)) {
      const std::size_t length = target_ == 0 ? o_.marker1.size() : o_.marker2.size();
      target_ = 1 - target_;
      if (!o_.newMarker.empty() && (target_ == 1 || !o_.newMarkerOnlyInSecond)) {
        files_[target_]->append(o_.newMarker);
      }
      if (o_.deleteMarkers) {
        start_ += length;
      } else {
        frontSwitched_ = true;
      }
    }
  }

  bool StartsWith(const std::string& marker) const {
    const std::string_view rest = std::string_view(window_).substr(start_);
    return !marker.empty() && rest.size() >= marker.size() && rest.starts_with(marker);
  }

  void WriteFront() {
    files_[target_]->push_back(window_[start_++]);
    frontSwitched_ = false;
    // The window lives in a string that is cut now and then, not at every byte.
    if (start_ >= kCompactAt) {
      window_.erase(0, start_);
      start_ = 0;
    }
  }

  static constexpr std::size_t kCompactAt = 4096;

  const DivideOptions& o_;
  std::string* files_[2];
  std::size_t longest_;
  std::string window_;
  std::size_t start_ = 0;  // the window is window_ from here
  int target_ = 0;
  bool frontSwitched_ = false;
};

// The two files the window gives.
inline std::pair<std::string, std::string> DivideByWindow(const DivideOptions& options,
                                                          std::string_view input) {
  std::pair<std::string, std::string> files;
  Divider divider(options, files.first, files.second);
  for (const char b : input) divider.Append(b);
  divider.Finish();
  return files;
}

}  // namespace qv::testing
