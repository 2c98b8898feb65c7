#include "line_tools/line_edits.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "line_tools/byte_scan.h"

namespace qv {
namespace {

std::string_view StripBlanks(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && s[begin] == ' ') ++begin;
  std::size_t end = s.size();
  while (end > begin && s[end - 1] == ' ') --end;
  return s.substr(begin, end - begin);
}

bool IsBlankOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view StripBlanksAndTabs(std::string_view s) {
  std::size_t begin = 0;
  while (begin < s.size() && IsBlankOrTab(s[begin])) ++begin;
  std::size_t end = s.size();
  while (end > begin && IsBlankOrTab(s[end - 1])) --end;
  return s.substr(begin, end - begin);
}

// Characters from..to (1-based, inclusive) as far as s reaches.
std::string_view Columns(std::string_view s, std::size_t from, std::size_t to) {
  if (from > s.size() || to < from) return {};
  return s.substr(from - 1, std::min(to, s.size()) - from + 1);
}

// The characters before column col (all of s when it is shorter).
std::string_view Before(std::string_view s, std::size_t col) {
  return s.substr(0, std::min(s.size(), col - 1));
}

// The characters from column col on.
std::string_view From(std::string_view s, std::size_t col) {
  return col - 1 >= s.size() ? std::string_view() : s.substr(col - 1);
}

// s in work, padded with blanks to length.
std::string_view Padded(std::string_view s, std::size_t length, std::string& work) {
  if (s.size() >= length) return s;
  work.assign(s.data(), s.size());
  work.resize(length, ' ');
  return work;
}

std::string_view Joined(std::string& work, std::initializer_list<std::string_view> pieces) {
  work.clear();
  for (const std::string_view piece : pieces) work.append(piece.data(), piece.size());
  return work;
}

}  // namespace

std::string_view TrimLine(const TrimOptions& o, std::string_view line, std::string& work,
                          std::size_t readable) {
  const std::string_view stripped = StripBlanks(line);
  readable -= static_cast<std::size_t>(stripped.data() - line.data());
  line = stripped;
  // Only codes below 32 and code 255 are rebuilt; most lines hold none.
  std::size_t i = FindOutside(line.data(), line.size(), readable, 32, 254, 32, 32);
  if (i == line.size()) return line;
  work.assign(line.data(), i);
  for (; i < line.size(); ++i) {
    const auto c = static_cast<unsigned char>(line[i]);
    if (c == 255 && o.replace255) {
      work += ' ';
    } else if (c == '\t' && o.replaceTab) {
      work += ' ';
    } else if (c >= 32 || !o.eliminateControls) {
      work += line[i];
    }
  }
  std::string_view result = StripBlanks(work);
  if (o.deleteTabEnds && !o.replaceTab) result = StripBlanksAndTabs(result);
  return result;
}

std::string_view CopyLinePart(const CopyOptions& o, std::string_view line,
                              std::string_view pasteLine, std::string& work, std::string& scratch) {
  const auto s = static_cast<std::size_t>(o.start);
  const auto e = static_cast<std::size_t>(o.end);
  if (o.fill) line = Padded(line, e, scratch);
  const std::string_view part = Columns(line, s, e);
  switch (o.paste) {
    case PasteKind::kNone:
      return part;
    case PasteKind::kIntoFile: {
      const auto offset = static_cast<std::size_t>(o.pasteOffset);
      work.assign(pasteLine.substr(0, std::min(offset, pasteLine.size())));
      work.resize(offset, ' ');
      work.append(part);
      if (offset < pasteLine.size()) work.append(pasteLine.substr(offset));
      return work;
    }
    case PasteKind::kMove:
      break;
  }
  const auto q = static_cast<std::size_t>(o.moveTo);
  if (q < s)
    return Joined(work, {Before(line, q), part, Columns(line, q, s - 1), From(line, e + 1)});
  // The part was taken before this padding: in the padded line it is the same columns, as far
  // as the line reached then.
  const std::size_t partEnd = std::min(e, line.size());
  if (o.moveFill && line.size() + 1 < q) {
    if (line.data() != scratch.data()) scratch.assign(line);
    scratch.resize(q - 1, ' ');
    line = scratch;
  }
  const std::string_view moved = Columns(line, s, partEnd);
  return Joined(work, {Before(line, s), Columns(line, e + 1, q - 1), moved, From(line, q)});
}

std::string_view CutLine(const CutOptions& o, std::string_view line, std::string_view& removed,
                         std::string& work) {
  removed = {};
  switch (o.kind) {
    case CutKind::kToMark: {
      const std::size_t i = line.find(o.mark);
      if (i == std::string_view::npos) return line;
      removed = line.substr(0, i + 1);
      return line.substr(i + 1);
    }
    case CutKind::kBetweenMarks: {
      const std::size_t i = line.find(o.mark);
      if (i == std::string_view::npos) return line;
      const std::size_t j = line.find(o.mark, i + 1);
      if (j == std::string_view::npos) {
        removed = line.substr(i);
        return line.substr(0, i);
      }
      removed = line.substr(i, j - i + 1);
      return Joined(work, {line.substr(0, i), line.substr(j + 1)});
    }
    case CutKind::kColumns: {
      const auto x = static_cast<std::size_t>(o.from);
      const auto y = static_cast<std::size_t>(o.to);
      removed = Columns(line, x, y);
      if (removed.empty()) return line;
      return Joined(work, {Before(line, x), From(line, y + 1)});
    }
    case CutKind::kAtEnd: {
      const auto n = static_cast<std::size_t>(o.count);
      if (n >= line.size()) {
        removed = line;
        return {};
      }
      removed = line.substr(line.size() - n);
      return line.substr(0, line.size() - n);
    }
  }
  return line;
}

std::string_view InsertIntoLine(const InsertOptions& o, std::string_view line, std::string& work) {
  const std::string_view t = o.text;
  if (o.position <= 1 || o.position >= kLineEndPosition) {
    if (line.empty() && !o.alsoEmpty) return line;
    return o.position <= 1 ? Joined(work, {t, line}) : Joined(work, {line, t});
  }
  const auto p = static_cast<std::size_t>(o.position);
  if (line.size() >= p) return Joined(work, {Before(line, p), t, From(line, p)});
  if (line.size() + 1 < p) {
    if (o.addSpaces) {
      work.assign(line);
      work.resize(p - 1, ' ');
      work.append(t);
      return work;
    }
    if (o.noInsert) return line;
  }
  return Joined(work, {line, t});
}

}  // namespace qv
