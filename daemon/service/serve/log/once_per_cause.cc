/*
 * Blanks the numbers out of a sentence so that sentences differing only in figures compare equal.
 */
#include "daemon/service/serve/log/once_per_cause.h"

namespace pelk::service {

std::string without_figures(std::string_view sentence) {
  std::string out;
  out.reserve(sentence.size());
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t i = 0; i < sentence.size();) {
    if (!digit(sentence[i])) {
      out += sentence[i++];
      continue;
    }
    // A dot joins the run only before a digit: "1.5 s, 20." becomes "# s, #.".
    while (i < sentence.size() &&
           (digit(sentence[i]) || (sentence[i] == '.' && i + 1 < sentence.size() && digit(sentence[i + 1])))) {
      ++i;
    }
    out += '#';
  }
  return out;
}

}  // namespace pelk::service
