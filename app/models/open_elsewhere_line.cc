#include "app/models/open_elsewhere_line.h"

#include <charconv>
#include <cmath>
#include <string_view>

namespace pelk::app::views {
namespace {

// The first non-empty piece of text between separators, or none.
std::optional<std::string_view> firstPiece(std::string_view text, char separator) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t end = text.find(separator, at);
    if (end == std::string_view::npos) end = text.size();
    if (end > at) return text.substr(at, end - at);
    at = end + 1;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> holder(const OpenElsewhere& row) {
  if (row.mine) return std::string("you");
  // A name made of at signs only is taken as it is.
  const std::string_view name = firstPiece(row.person, '@').value_or(row.person);
  if (auto word = firstPiece(name, ' ')) return std::string(*word);
  return std::nullopt;
}

std::string line(const OpenElsewhere& row) {
  const bool stale = row.state == OpenElsewhere::State::stale;
  std::string out = stale ? "Last open" : "Open";
  const auto who = holder(row);
  if (who) out += " by " + *who;
  if (!row.device.empty()) {
    out += " on " + row.device;
  } else if (!who) {
    out += " on another device";
  }
  if (stale) out += ", now offline";
  return out;
}

std::string rowIdentity(const OpenElsewhere& row) {
  char since[400];
  auto written = std::to_chars(since, since + sizeof since, row.since, std::chars_format::fixed);
  std::string seconds(since, written.ptr);
  // A whole number of seconds still reads as a floating-point number.
  if (std::isfinite(row.since) && seconds.find_first_of(".e") == std::string::npos) seconds += ".0";
  return row.drive + "/" + std::to_string(row.fileID) + "/" + row.device + "/" + row.person + "/" + seconds;
}

}  // namespace pelk::app::views
