/*
 * Parses the setting in one pass: it is cut at the first colon, and each half is split at its
 * commas, trimmed and matched against the known names. Both halves fill the same layout, left
 * first, which is how a button already on the left is kept off the right.
 */
#include "app/views/main-window/chrome/button_layout.h"

#include <algorithm>
#include <optional>

namespace pelk::app::views {
namespace {

std::string_view trimmed(std::string_view s) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
  while (!s.empty() && blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && blank(s.back())) s.remove_suffix(1);
  return s;
}

std::optional<WindowButton> named(std::string_view name) {
  if (name == "close") return WindowButton::close;
  if (name == "minimize") return WindowButton::minimise;
  if (name == "maximize") return WindowButton::maximise;
  return std::nullopt;
}

// The buttons named in one side's comma-separated list, skipping those already placed anywhere.
void readSide(std::string_view list, std::vector<WindowButton>& side, const ButtonLayout& placed) {
  const auto has = [](const std::vector<WindowButton>& v, WindowButton b) {
    return std::find(v.begin(), v.end(), b) != v.end();
  };
  while (true) {
    const size_t comma = list.find(',');
    // With no comma left, `substr` takes the rest of the list, so the last name is read before the
    // loop ends.
    if (const auto button = named(trimmed(list.substr(0, comma)))) {
      // `side` is part of `placed`, so a button pushed here is seen by the next check. In
      // "close,close:close,minimize" the left takes close once and the right gets only minimise.
      if (!has(placed.left, *button) && !has(placed.right, *button)) side.push_back(*button);
    }
    if (comma == std::string_view::npos) break;
    list.remove_prefix(comma + 1);
  }
}

}  // namespace

ButtonLayout parseButtonLayout(std::string_view setting) {
  ButtonLayout layout;
  const size_t colon = setting.find(':');
  readSide(setting.substr(0, colon), layout.left, layout);
  if (colon != std::string_view::npos) {
    // A second colon is not the desktop's; what follows it is read as more of the right side.
    std::string right(setting.substr(colon + 1));
    // "minimize:close:maximize" leaves "close:maximize" here, which becomes "close,maximize" and
    // reads as two names.
    std::replace(right.begin(), right.end(), ':', ',');
    readSide(right, layout.right, layout);
  }
  return layout;
}

std::string buttonName(WindowButton button) {
  switch (button) {
    case WindowButton::close: return "close";
    case WindowButton::minimise: return "minimise";
    case WindowButton::maximise: return "maximise";
  }
  return "";
}

}  // namespace pelk::app::views
