/*
 * Turns a ShareLink into the texts of its row and maps LinkLife to and from its raw names. Both
 * mapping directions scan the same table, so a new state needs one row there and a case in
 * lifeWord. whoLine and activityLine gather their pieces in a vector and let joined place the
 * commas; whoLine asks endLine for the date only when the state itself has no wording.
 */
#include "app/models/share_link.h"

#include <array>
#include <utility>

#include "app/design/labels/relative_day.h"
#include "app/models/link_day_format.h"

namespace pelk::app::views {
namespace {

constexpr std::array<std::pair<LinkLife, std::string_view>, 4> kLives = {{
    {LinkLife::live, "live"},
    {LinkLife::turnedOff, "turnedOff"},
    {LinkLife::expired, "expired"},
    {LinkLife::removed, "removed"},
}};

std::string counted(int64_t n, std::string_view word) {
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const std::string& p : parts) {
    // The separator depends on the text so far, not on the index: an empty first part adds no
    // comma, an empty later one leaves ", " behind.
    if (!out.empty()) out += ", ";
    out += p;
  }
  return out;
}

}  // namespace

std::string_view rawValue(LinkLife life) {
  for (const auto& [l, name] : kLives)
    if (l == life) return name;
  return {};
}

std::optional<LinkLife> linkLifeFromRaw(std::string_view raw) {
  for (const auto& [l, name] : kLives)
    if (name == raw) return l;
  return std::nullopt;
}

std::string_view lifeWord(LinkLife life) {
  switch (life) {
    case LinkLife::live: return "Live";
    case LinkLife::turnedOff: return "Off";
    case LinkLife::expired: return "Expired";
    case LinkLife::removed: return "Removed";
  }
  return {};
}

std::optional<std::string> endLine(const ShareLink& link) {
  if (!link.ends) return std::nullopt;
  // Every state but live reads "ended", even when the date is still ahead.
  return (link.life == LinkLife::live ? "until " : "ended ") + linkDayText(*link.ends);
}

std::string whoLine(const ShareLink& link) {
  std::vector<std::string> parts;
  if (link.people.empty())
    parts.emplace_back("Anyone with the link");
  else if (link.people.size() == 1)
    parts.push_back(link.people.front().name.value_or(link.people.front().email));
  else
    parts.push_back(std::to_string(link.people.size()) + " people");
  if (link.version) parts.push_back(*link.version);
  if (link.asOf) parts.push_back("as of " + design::timeOfDayText(*link.asOf));
  // Turned off and removed win over the end date. An expired link falls through to "ended ...",
  // and without a date adds nothing.
  if (link.life == LinkLife::turnedOff)
    parts.emplace_back("turned off");
  else if (link.life == LinkLife::removed)
    parts.emplace_back("the file was deleted");
  else if (std::optional<std::string> end = endLine(link))
    parts.push_back(*end);
  return joined(parts);
}

std::string activityLine(const ShareLink& link, int64_t now_ms) {
  // Without opens, the downloads and the last opening are not looked at.
  if (link.opens < 1) return link.life == LinkLife::live ? "Not opened yet" : "Never opened";
  std::vector<std::string> parts{counted(link.opens, "open")};
  if (link.downloads >= 1) parts.push_back(counted(link.downloads, "download"));
  if (link.lastOpened) parts.push_back("last opened " + design::relativeDayText(*link.lastOpened, now_ms));
  return joined(parts);
}

}  // namespace pelk::app::views
