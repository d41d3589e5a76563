/*
 * Finds field 22 by stepping over blank-separated words after the last parenthesis, and reads it
 * as a decimal number.
 */
#include "daemon/service/serve/peer/proc_stat.h"

#include <cstdlib>
#include <string>

namespace pelk::peer {

std::optional<uint64_t> start_time_in_stat(std::string_view stat) {
  const std::string text(stat.substr(0, stat.find('\0')));
  const size_t pos = text.rfind(')');
  if (pos == std::string::npos) return std::nullopt;
  // After ")" come field 3 onwards; field 22 is the 20th of them.
  size_t field = 2;
  const char* p = text.c_str() + pos + 1;
  while (*p && field < 22) {
    while (*p == ' ') ++p;
    ++field;
    if (field == 22) break;
    while (*p && *p != ' ') ++p;
  }
  // Trailing blanks can bring the count to 22 with no word left.
  if (field != 22 || !*p) return std::nullopt;
  return std::strtoull(p, nullptr, 10);
}

}  // namespace pelk::peer
