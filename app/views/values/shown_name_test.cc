// A name as the views draw it: what would reorder or break the line is drawn as an escape, and
// every other name, those of other scripts included, is drawn exactly as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/views/values/shown_name.h"

namespace pelk::app::views {
namespace {

TEST(ShownName, WhatWouldReorderOrBreakTheLineIsDrawnAsAnEscape) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"invoice\u202Egpj.exe", "invoice\\u{202E}gpj.exe"},
      {"line one\nline two.txt", "line one\\nline two.txt"},
      {"a\r\tb", "a\\r\\tb"},
      {std::string("nul\0here", 8), "nul\\u{0}here"},
      {"bell\x07 del\x7F", "bell\\u{7} del\\u{7F}"},
      {"next\u0085line", "next\\u{85}line"},
      {"para\u2028graph\u2029", "para\\u{2028}graph\\u{2029}"},
      {"\u200E\u200F\u061C", "\\u{200E}\\u{200F}\\u{61C}"},
      {"\u202A\u202B\u202C\u202D", "\\u{202A}\\u{202B}\\u{202C}\\u{202D}"},
      {"\u2066x\u2067y\u2068z\u2069", "\\u{2066}x\\u{2067}y\\u{2068}z\\u{2069}"},
      // Names as they are: plain, other scripts, signs and the mount's substitutes.
      {"Budget 2024.xlsx", "Budget 2024.xlsx"},
      {"\u05E9\u05DC\u05D5\u05DD.txt", "\u05E9\u05DC\u05D5\u05DD.txt"},
      {"Caf\u00E9 \u65E5\u672C \U0001F600", "Caf\u00E9 \u65E5\u672C \U0001F600"},
      {"a*b?c\\d", "a*b?c\\d"},
      {"a\uF022b", "a\uF022b"},
      {"", ""},
      // A byte that is not UTF-8 stays, even one that would read as a control on its own.
      {"bad\x85\xFF", "bad\x85\xFF"},
  };
  for (const Case& c : cases) EXPECT_EQ(shownName(c.name), c.shown) << c.name;
}

}  // namespace
}  // namespace pelk::app::views
