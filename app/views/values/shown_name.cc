#include "app/views/values/shown_name.h"

#include <cstdio>

#include "platform/private_use.h"

namespace pelk::app::views {
namespace {

// Characters that change the order or the lines of what is drawn around them.
bool drawsFalsely(char32_t c) {
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return true;                 // controls, line breaks among them
  if (c == 0x2028 || c == 0x2029) return true;                            // line and paragraph separators
  if (c == 0x061C || c == 0x200E || c == 0x200F) return true;             // the three directional marks
  if ((c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069)) return true;  // embeddings, overrides, isolates
  return false;
}

}  // namespace

std::string shownName(std::string_view name) {
  std::string out;
  out.reserve(name.size());
  for (size_t i = 0; i < name.size();) {
    const size_t at = i;
    const char32_t c = platform::next_char(name, i);
    // A byte that does not start a character comes back as itself, above every control.
    if (i - at == 1 && static_cast<unsigned char>(name[at]) >= 0x80) {
      out += name[at];
      continue;
    }
    if (!drawsFalsely(c)) {
      out.append(name.substr(at, i - at));
      continue;
    }
    if (c == '\n') out += "\\n";
    else if (c == '\r') out += "\\r";
    else if (c == '\t') out += "\\t";
    else {
      char escape[16];
      std::snprintf(escape, sizeof escape, "\\u{%X}", static_cast<unsigned>(c));
      out += escape;
    }
  }
  return out;
}

}  // namespace pelk::app::views
