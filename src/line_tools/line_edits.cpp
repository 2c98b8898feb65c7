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

LinePieces Pieces(std::initializer_list<std::string_view> views) {
  LinePieces pieces;
  for (const std::string_view view : views) pieces.Add(view);
  return pieces;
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

LinePieces CopyLinePart(const CopyOptions& o, std::string_view line, std::string_view pasteLine,
                        std::string& work, std::string& scratch) {
  const auto s = static_cast<std::size_t>(o.start);
  const auto e = static_cast<std::size_t>(o.end);
  if (o.fill) line = Padded(line, e, scratch);
  const std::string_view part = Columns(line, s, e);
  switch (o.paste) {
    case PasteKind::kNone:
      return part;
    case PasteKind::kIntoFile: {
      const auto offset = static_cast<std::size_t>(o.pasteOffset);
      if (pasteLine.size() >= offset) {
        return Pieces({pasteLine.substr(0, offset), part, pasteLine.substr(offset)});
      }
      LinePieces pieces = Pieces({pasteLine});
      pieces.AddBlanks(offset - pasteLine.size());
      pieces.Add(part);
      return pieces;
    }
    case PasteKind::kMove:
      break;
  }
  const auto q = static_cast<std::size_t>(o.moveTo);
  if (q < s) return Pieces({Before(line, q), part, Columns(line, q, s - 1), From(line, e + 1)});
  // The part was taken before this padding, which lies in work apart from it.
  const std::string_view padded = o.moveFill ? Padded(line, q - 1, work) : line;
  return Pieces({Before(padded, s), Columns(padded, e + 1, q - 1), part, From(padded, q)});
}

LinePieces CutLine(const CutOptions& o, std::string_view line, std::string_view& removed) {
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
      return Pieces({line.substr(0, i), line.substr(j + 1)});
    }
    case CutKind::kColumns: {
      const auto x = static_cast<std::size_t>(o.from);
      const auto y = static_cast<std::size_t>(o.to);
      removed = Columns(line, x, y);
      if (removed.empty()) return line;
      return Pieces({Before(line, x), From(line, y + 1)});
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

LinePieces InsertIntoLine(const InsertOptions& o, std::string_view line) {
  const std::string_view t = o.text;
  if (o.position <= 1 || o.position >= kLineEndPosition) {
    if (line.empty() && !o.alsoEmpty) return line;
    return o.position <= 1 ? Pieces({t, line}) : Pieces({line, t});
  }
  const auto p = static_cast<std::size_t>(o.position);
  if (line.size() >= p) return Pieces({Before(line, p), t, From(line, p)});
  if (line.size() + 1 < p) {
    if (o.addSpaces) {
      LinePieces pieces = Pieces({line});
      pieces.AddBlanks(p - 1 - line.size());
      pieces.Add(t);
      return pieces;
    }
    if (o.noInsert) return line;
  }
  return Pieces({line, t});
}

}  // namespace qv
