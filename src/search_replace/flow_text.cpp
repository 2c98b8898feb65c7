#include "search_replace/flow_text.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace qv {
namespace {

constexpr char kParagraphSign = 20;

std::string_view TrimEnd(std::string_view s) {
  std::size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.substr(0, n);
}

std::string_view TrimStart(std::string_view s, std::size_t most = std::string_view::npos) {
  std::size_t i = 0;
  while (i < s.size() && i < most && s[i] == ' ') ++i;
  return s.substr(i);
}

bool IsCapital(char c) {
  const auto u = static_cast<unsigned char>(c);
  return (u >= 'A' && u <= 'Z') || u == 142 || u == 153 || u == 154;  // plus Ä, Ö, Ü
}

// Appends what one control code (position p counts from 1) becomes.
void AppendControl(const FlowTextOptions& o, char c, std::size_t p, std::string& out) {
  if (c == '\n' || c == '\r') return;
  if (c == kParagraphSign) {
    if (o.paragraphSign == ParagraphSign::kKept) out += c;
    if (o.paragraphSign == ParagraphSign::kLineEnd) out += "\r\n";
    return;
  }
  if (c == '\t') {
    if (o.keepTabs) {
      out += c;
    } else if (o.tabBlanks > 0 && o.tabBlanks <= 80) {
      out.append(static_cast<std::size_t>(o.tabBlanks), ' ');
    }
    return;
  }
  if (!o.controlCodes || p < 3) out += c;
}

// Blank trimming and the character rules; the result lies in line or in work.
std::string_view CleanLine(const FlowTextOptions& o, std::string_view line, bool control,
                           std::string& work) {
  if (o.trailingBlanks) line = TrimEnd(line);
  if (o.leadingBlanksFirst) line = TrimStart(line);
  std::size_t i = control ? FindControlCode(line.data(), 0, line.size()) : line.size();
  if (i == line.size()) {
    // No control code: the blanks are trimmed already unless only a limit applies.
    if (o.leadingBlanksFirst || (!o.allLeadingBlanks && o.leadingBlankLimit <= 0)) return line;
    if (o.allLeadingBlanks) return TrimStart(line);
    return TrimStart(line, static_cast<std::size_t>(o.leadingBlankLimit));
  }
  work.assign(line.data(), i);
  while (i < line.size()) {
    AppendControl(o, line[i], i + 1, work);
    const std::size_t next = FindControlCode(line.data(), i + 1, line.size());
    work.append(line.data() + i + 1, next - i - 1);
    i = next;
  }
  std::string_view result = work;
  if (o.trailingBlanks) result = TrimEnd(result);
  if (o.allLeadingBlanks) return TrimStart(result);
  if (o.leadingBlankLimit > 0) {
    return TrimStart(result, static_cast<std::size_t>(o.leadingBlankLimit));
  }
  return result;
}

class FlowWriter {
 public:
  FlowWriter(const FlowTextOptions& options, OutputBuffer& sink) : o_(options), sink_(sink) {}

  // Hyphen restore, added blank, hyphen removal, and the line end after short results.
  void Put(std::string_view body) {
    const bool dash = hyphenState_ == 1 && body.size() > 1 && IsCapital(body.front());
    hyphenState_ = 0;
    const std::size_t length = body.size() + (dash ? 1 : 0);
    const char last = body.empty() ? '\0' : body.back();
    bool blank = false;
    if (o_.addBlank && length > 0) {
      // A blank follows any last byte but a hyphen, LF, paragraph sign, CR and blank.
      constexpr std::uint64_t kNoBlankAfter = std::uint64_t{1} << '-' | std::uint64_t{1} << '\n' |
                                              std::uint64_t{1} << kParagraphSign |
                                              std::uint64_t{1} << '\r' | std::uint64_t{1} << ' ';
      const auto code = static_cast<unsigned char>(last);
      blank = code >= 64 || ((kNoBlankAfter >> code) & 1) == 0;
    }
    if (!blank && o_.hyphens && last == '-') {
      body.remove_suffix(1);
      hyphenState_ = 1;
    }
    if (dash) sink_.Put('-');
    sink_.Append(body);
    if (blank) sink_.Put(' ');
    const std::size_t total = body.size() + (dash ? 1 : 0) + (blank ? 1 : 0);
    const bool endsWithLf = !blank && !body.empty() && body.back() == '\n';
    if (total <= 2 && !endsWithLf) sink_.Append("\r\n");
  }

 private:
  const FlowTextOptions& o_;
  OutputBuffer& sink_;
  int hyphenState_ = 0;  // 1: the previous line lost a final hyphen
};

}  // namespace

std::int64_t RunFlowText(const FlowTextOptions& options, ByteReader& source, ByteWriter& sink,
                         const LineProgress& progress) {
  LineScanner lines(source);
  OutputBuffer out(sink);
  FlowWriter writer(options, out);
  std::string work;
  std::string_view line;
  bool control = false;
  std::int64_t count = 0;
  while (lines.Next(line, control)) {
    ++count;
    if (progress) progress(count);
    writer.Put(CleanLine(options, line, control, work));
  }
  out.Append("\r\n\x1a");
  out.Flush();
  return count;
}

}  // namespace qv
