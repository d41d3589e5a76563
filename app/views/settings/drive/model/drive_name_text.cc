/*
 * Decodes a typed name from UTF-8 with Qt and hands UTF-8 back. Trimming looks at single code
 * points, while counting and cutting both walk Qt's grapheme boundaries, so they agree on what one
 * character is.
 */
#include "app/views/settings/drive/model/drive_name_text.h"

#include <QString>
#include <QTextBoundaryFinder>

namespace pelk::app::views {
namespace {

// Unicode white space (QChar::isSpace is exactly that set) less the characters that end a line.
bool isLineSpace(char32_t c) {
  switch (c) {
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U'\u0085':
    case U'\u2028':
    case U'\u2029':
      return false;
    default:
      return QChar::isSpace(c);
  }
}

}  // namespace

std::string trimLineSpace(std::string_view name) {
  // UTF-32 gives one element per code point, so the trim can't split a character. For a text of
  // spaces only, begin meets end and the result is empty.
  const std::u32string text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())).toStdU32String();
  std::size_t begin = 0;
  std::size_t end = text.size();
  while (begin < end && isLineSpace(text[begin])) ++begin;
  while (end > begin && isLineSpace(text[end - 1])) --end;
  return QString::fromStdU32String(text.substr(begin, end - begin)).toStdString();
}

std::size_t graphemeCount(std::string_view name) {
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  // The finder starts at 0 and gives -1 past the end, so an empty name counts 0.
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  std::size_t count = 0;
  while (finder.toNextBoundary() > 0) ++count;
  return count;
}

std::string firstGraphemes(std::string_view name, std::size_t limit) {
  const QString text = QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
  QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
  std::size_t count = 0;
  qsizetype at = 0;
  while (count < limit) {
    const qsizetype next = finder.toNextBoundary();
    // The text ran out before the limit: the caller's own bytes go back, not the decoded copy.
    if (next < 0) return std::string(name);
    at = next;
    ++count;
  }
  return text.left(at).toStdString();
}

}  // namespace pelk::app::views
