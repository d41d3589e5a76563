#include "app/design/labels/initials.h"

#include <unicode/brkiter.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <memory>
#include <vector>

namespace pelk::design {
namespace {

std::vector<std::string_view> split(std::string_view text, std::string_view separators) {
  std::vector<std::string_view> fragments;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    if (i == text.size() || separators.find(text[i]) != std::string_view::npos) {
      if (i > start) fragments.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  return fragments;
}

// The first user-perceived character of a word, upper-cased in the root locale.
icu::UnicodeString firstGraphemeUpper(std::string_view word) {
  const icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(word.data(), int32_t(word.size())));
  UErrorCode status = U_ZERO_ERROR;
  std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
  int32_t end = text.length() > 0 ? 1 : 0;
  if (U_SUCCESS(status)) {
    graphemes->setText(text);
    graphemes->first();
    const int32_t next = graphemes->next();
    if (next != icu::BreakIterator::DONE) end = next;
  }
  icu::UnicodeString first(text, 0, end);
  return first.toUpper(icu::Locale::getRoot());
}

}  // namespace

std::string avatarInitials(std::string_view name) {
  std::string_view base = name;
  if (name.find('@') != std::string_view::npos) {
    // A name of nothing but "@" signs has no letters of a person in it: it shows the dot, as an
    // empty name does, rather than an "@" standing for a person.
    const auto fragments = split(name, "@");
    base = fragments.empty() ? std::string_view() : fragments.front();
  }
  const auto words = split(base, " ._");
  icu::UnicodeString initials;
  for (std::size_t i = 0; i < words.size() && i < 2; ++i) initials += firstGraphemeUpper(words[i]);
  if (initials.isEmpty()) return "\u00B7";
  std::string out;
  initials.toUTF8String(out);
  return out;
}

}  // namespace pelk::design
