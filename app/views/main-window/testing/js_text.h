// A text as a JavaScript string literal, for the .js files the picture programs write beside the
// views that read them.
#pragma once

#include <string>

namespace pelk::app::views::testing {

inline std::string jsText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    if (c == '\n') {
      out += "\\n";
      continue;
    }
    out += c;
  }
  return out + "\"";
}

}  // namespace pelk::app::views::testing
