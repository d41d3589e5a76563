/*
 * Prefixes a word with its article, chosen from the first byte alone; an empty word has none and
 * yields just "a ".
 */
#include "app/account/article.h"

#include <cctype>

namespace pelk::app::account {

std::string articleFor(std::string_view word) {
  char first = word.empty() ? '\0' : static_cast<char>(std::tolower(static_cast<unsigned char>(word.front())));
  bool vowel = first == 'a' || first == 'e' || first == 'i' || first == 'o' || first == 'u';
  return std::string(vowel ? "an " : "a ") + std::string(word);
}

}  // namespace pelk::app::account
