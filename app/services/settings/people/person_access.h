// PersonAccess: one person's access to one drive and why they have it, read from a row of the
// drive's people page. Level and role words become values here and nowhere earlier: a level word
// counts only exactly as sent ("manage", "edit", "view"), so a word the gateway adds later grants
// nothing; a role word is lower-cased and anything unknown counts as a Member, the least a listed
// teammate may do.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "app/account/people_wire.h"
#include "app/services/settings/model/drive_access.h"
#include "app/services/settings/model/team_role.h"

namespace pelk::app::views {

using PeopleDate = std::chrono::system_clock::time_point;

struct PersonAccess {
  // Why the person can open the drive.
  struct Added {
    std::string by;  // "you", the adder's name, or "a manager"
    bool operator==(const Added&) const = default;
  };
  struct Folder {
    std::string name;
    bool operator==(const Folder&) const = default;
  };
  struct RunsTheTeam {
    bool operator==(const RunsTheTeam&) const = default;
  };
  struct Everyone {
    bool operator==(const Everyone&) const = default;
  };
  using Source = std::variant<Added, Folder, RunsTheTeam, Everyone>;

  std::string id;
  std::string name;   // never empty when read from a row
  std::string email;  // empty when unknown
  TeamRole role = TeamRole::member;
  std::optional<DriveAccess> access;  // none: no access
  Source source = Everyone{};
  std::optional<PeopleDate> lastOpened;
  bool suspended = false;
  std::optional<PeopleDate> ends;   // when a running access ends
  std::optional<PeopleDate> ended;  // when an access ended; at most one of the two is set
  bool isMe = false;
  bool canMakeLinks = false;
  int64_t linksMade = 0;
  std::optional<std::string> grantID;       // the direct grant that gives the access
  std::optional<DriveAccess> grantLevel;  // that grant's level
  bool operator==(const PersonAccess&) const = default;

  // `now` stands for an ended access whose end the row does not say.
  static PersonAccess fromRow(const account::PeopleWire::DriveRow& row, std::string_view viewerID, PeopleDate now);

  std::string firstName() const;
};

// The first word of a name split at spaces; the name itself when it has no word.
std::string firstName(std::string_view name);

// A role word, lower-cased; anything else, or none, is a Member.
TeamRole teamRoleFromWire(const std::optional<std::string>& word);
// A level word exactly as sent; anything else, or none, is no level.
std::optional<DriveAccess> levelFromWire(const std::optional<std::string>& word);

}  // namespace pelk::app::views
