/*
 * Turns release notes, as markup or bare text, into the offer's summary and highlights. `make` has
 * `paragraphs` cut the notes into pieces, each of which `plainText` strips, decodes and folds; the
 * first survivor becomes the summary and `highlightOf` splits the others. The helpers pass views
 * into the caller's notes, which must outlive them, and copies are made only when text is changed.
 * The one thing kept between calls is a break iterator per thread.
 */
#include "app/updates/update_offer.h"

#include <unicode/brkiter.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cctype>
#include <memory>

namespace pelk::app::updates {
namespace {

// Inclusive: 48 characters before the separator still make a title, 49 do not.
constexpr size_t kMostBeforeSeparator = 48;

// The cast matters for UTF-8: `tolower` is undefined for a negative `char` other than EOF.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

// The first place at or after `from` where `needle` (lower-case ASCII) stands, letter case aside.
size_t findNoCase(std::string_view text, std::string_view needle, size_t from) {
  if (needle.size() > text.size()) return std::string_view::npos;
  for (size_t i = from; i + needle.size() <= text.size(); ++i) {
    size_t k = 0;
    while (k < needle.size() && lower(text[i + k]) == needle[k]) ++k;
    if (k == needle.size()) return i;
  }
  return std::string_view::npos;
}

// The texts of "<p[^>]*>(.*?)</p>", letter case aside and "." taking line breaks too. A "<p"
// with no ">" or no "</p>" after it matches nothing, and neither can any later one.
std::vector<std::string_view> paragraphElements(std::string_view notes) {
  std::vector<std::string_view> found;
  size_t at = 0;
  while (true) {
    const size_t open = findNoCase(notes, "<p", at);
    if (open == std::string_view::npos) break;
    const size_t end_of_tag = notes.find('>', open + 2);
    if (end_of_tag == std::string_view::npos) break;
    const size_t close = findNoCase(notes, "</p>", end_of_tag + 1);
    if (close == std::string_view::npos) break;
    // For "<p>a</p>" the tag ends at 2 and the close starts at 4, so this takes one character from
    // 3, and the search resumes at 8.
    found.push_back(notes.substr(end_of_tag + 1, close - end_of_tag - 1));
    at = close + 4;
  }
  return found;
}

std::string removeTags(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    // "<>" is kept as text, and so is a "<" with no ">" after it, as in "1 < 2".
    if (text[i] == '<' && i + 1 < text.size() && text[i + 1] != '>') {
      const size_t end = text.find('>', i + 1);
      if (end != std::string_view::npos) {
        i = end + 1;
        continue;
      }
    }
    out.push_back(text[i]);
    ++i;
  }
  return out;
}

void replaceAll(std::string& text, std::string_view from, std::string_view to) {
  size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    // Steps over what was just written, so "&amp;amp;" becomes "&amp;" and is not decoded again.
    at += to.size();
  }
}

// Pieces between runs of white space (Unicode's), joined by single spaces.
std::string foldSpace(std::string_view text) {
  std::string out;
  bool pending = false;
  int32_t i = 0;
  const auto n = static_cast<int32_t>(text.size());
  while (i < n) {
    const int32_t start = i;
    UChar32 c = 0;
    U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), i, n, c);
    if (c >= 0 && u_isUWhiteSpace(c)) {
      // A run of space is only noted here and written before the next visible character, so
      // leading space is never noted and trailing space never written.
      pending = !out.empty();
      continue;
    }
    if (pending) out.push_back(' ');
    pending = false;
    out.append(text.substr(static_cast<size_t>(start), static_cast<size_t>(i - start)));
  }
  return out;
}

// How many user-perceived characters the UTF-8 text holds.
size_t characters(std::string_view text) {
  const icu::UnicodeString u =
      icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
  UErrorCode status = U_ZERO_ERROR;
  // Kept per thread because `setText` and `next` change the iterator. If it could not be created,
  // code points are counted instead.
  thread_local std::unique_ptr<icu::BreakIterator> it(
      icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  if (!it) return static_cast<size_t>(u.countChar32());
  it->setText(u);
  size_t count = 0;
  for (int32_t at = it->next(); at != icu::BreakIterator::DONE; at = it->next()) ++count;
  return count;
}

std::string trimSpacesAndTabs(std::string_view text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  const size_t last = text.find_last_not_of(" \t");
  return std::string(text.substr(first, last - first + 1));
}

bool blank(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
}

}  // namespace

std::string UpdateOffer::plainText(std::string_view markup) {
  // Tags must go before entities are decoded; otherwise a decoded "&lt;b&gt;" would be removed as
  // a tag instead of shown.
  std::string text = removeTags(markup);
  replaceAll(text, "&lt;", "<");
  replaceAll(text, "&gt;", ">");
  replaceAll(text, "&quot;", "\"");
  replaceAll(text, "&#x27;", "'");
  replaceAll(text, "&#39;", "'");
  // Decoded earlier, "&amp;lt;" would turn into "&lt;" and then "<"; here it ends as the text
  // "&lt;".
  replaceAll(text, "&amp;", "&");
  return foldSpace(text);
}

std::vector<std::string> UpdateOffer::paragraphs(std::string_view notes) {
  std::vector<std::string_view> pieces = paragraphElements(notes);
  // The blank-line split is used only when there is no <p> element at all. Notes of just "<p></p>"
  // give one empty piece, which is dropped below, so the result is empty.
  if (pieces.empty()) {
    size_t at = 0;
    while (true) {
      const size_t gap = notes.find("\n\n", at);
      pieces.push_back(notes.substr(at, gap == std::string_view::npos ? std::string_view::npos : gap - at));
      if (gap == std::string_view::npos) break;
      at = gap + 2;
    }
  }
  std::vector<std::string> out;
  for (const auto piece : pieces) {
    std::string plain = plainText(piece);
    if (!plain.empty()) out.push_back(std::move(plain));
  }
  return out;
}

UpdateHighlight highlightOf(const std::string& paragraph) {
  for (const std::string_view separator : {". ", ": "}) {
    // Only the first place of each separator is tried, and ". " wins even when a ": " stands
    // earlier: "Faster sync: uploads resume. Nothing lost." gets the title "Faster sync: uploads
    // resume".
    const size_t at = paragraph.find(separator);
    if (at == std::string::npos) continue;
    if (characters(std::string_view(paragraph).substr(0, at)) > kMostBeforeSeparator) continue;
    return {paragraph.substr(0, at), trimSpacesAndTabs(std::string_view(paragraph).substr(at + 2))};
  }
  std::string title = paragraph;
  if (!title.empty() && title.back() == '.') title.pop_back();
  return {std::move(title), {}};
}

UpdateOffer UpdateOffer::make(std::string version, const std::optional<std::string>& notes) {
  UpdateOffer offer;
  offer.version = std::move(version);
  // Absent, empty and all-space notes count as none; "<p> </p>" gets past this and is reported as
  // having no readable paragraph.
  if (!notes || blank(*notes)) {
    offer.summary = kStockSummary;
    offer.notesProblem = kNoNotes;
    return offer;
  }
  std::vector<std::string> found = paragraphs(*notes);
  if (found.empty()) {
    offer.summary = kStockSummary;
    offer.notesProblem = kNoParagraph;
    return offer;
  }
  offer.summary = std::move(found.front());
  offer.highlights.reserve(found.size() - 1);
  for (size_t i = 1; i < found.size(); ++i) offer.highlights.push_back(highlightOf(found[i]));
  return offer;
}

}  // namespace pelk::app::updates
