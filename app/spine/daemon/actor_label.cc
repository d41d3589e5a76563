#include "app/spine/daemon/actor_label.h"

#include <regex>

namespace pelk::app {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string trimmed(std::string_view text) {
  size_t from = 0, to = text.size();
  while (from < to && isBlank(text[from])) ++from;
  while (to > from && isBlank(text[to - 1])) --to;
  return std::string(text.substr(from, to - from));
}

}  // namespace

std::string actorName(std::string_view label) {
  static const std::regex stamp(R"(,\s*\d{4}-\d{2}-\d{2}.*$)", std::regex::ECMAScript);
  // Trimmed first as well, so a stamp followed by a line break still ends the text as "$" needs.
  std::string name = trimmed(std::regex_replace(trimmed(label), stamp, "", std::regex_constants::format_first_only));
  if (name == "unknown") name.clear();
  return name;
}

}  // namespace pelk::app
