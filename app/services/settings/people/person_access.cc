#include "app/services/settings/people/person_access.h"

namespace pelk::app::views {

TeamRole teamRoleFromWire(const std::optional<std::string>& word) {
  return word ? teamRoleFromText(*word) : TeamRole::member;
}

std::optional<DriveAccess> levelFromWire(const std::optional<std::string>& word) {
  return word ? driveAccessFromRaw(*word) : std::nullopt;
}

std::string firstName(std::string_view name) {
  size_t start = name.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::string(name);
  return std::string(name.substr(start, name.find(' ', start) - start));
}

std::string PersonAccess::firstName() const { return views::firstName(name); }

PersonAccess PersonAccess::fromRow(const account::PeopleWire::DriveRow& row, std::string_view viewerID, PeopleDate now) {
  PersonAccess p;
  p.id = row.identityID;
  if (row.name) {
    p.name = *row.name;
    p.email = row.email.value_or("");
  } else if (row.email) {
    p.name = p.email = *row.email;
  } else {
    p.name = "Someone";
  }
  p.role = teamRoleFromWire(row.role);
  p.access = levelFromWire(row.level);
  if (runsTheTeam(p.role)) {
    p.source = RunsTheTeam{};
  } else if (row.grantID) {
    std::string by = row.grantedBy == viewerID ? "you" : row.grantedByName.value_or("a manager");
    p.source = Added{std::move(by)};
  } else {
    p.source = Everyone{};
  }
  const std::optional<PeopleDate> expires = account::PeopleWire::parseDate(row.expiresAt);
  if (row.ended.value_or(false)) {
    p.ended = expires.value_or(now);
  } else {
    p.ends = expires;
  }
  p.isMe = row.identityID == viewerID;
  p.suspended = row.suspended.value_or(false);
  p.grantID = row.grantID;
  p.grantLevel = levelFromWire(row.grantedLevel);
  return p;
}

}  // namespace pelk::app::views
