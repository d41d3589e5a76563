// DrivePeople: who can open one drive and why, and what the viewer may do there, read from the
// drive's people page; the team roster of TeamMember values read from the team's people page,
// with each member's grant on every drive whose page is at hand; and PeopleState, what the Access
// tab has loaded. The settings service reads the pages and fills `roster` from the team's page.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/account/people_wire.h"
#include "app/services/settings/people/person_access.h"
#include "app/services/settings/people/team_member.h"
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

struct DrivePeople {
  struct You {
    std::string id;
    TeamRole role = TeamRole::member;
    std::optional<DriveAccess> level;
    std::optional<PeopleDate> ends;
    std::vector<DriveAccess> mayAdd;  // the levels the viewer may give, in the page's order
    bool mayAddGuests = false;
    bool operator==(const You&) const = default;
  };

  WhoCanOpen whoCanOpen = WhoCanOpen::everyone;
  bool guestView = false;  // the page said nothing of who can open: a Guest's view
  int64_t teamMembers = 0;
  You you;
  std::vector<PersonAccess> people;  // in the page's order
  std::vector<TeamMember> roster;    // empty from a page; the service fills it
  bool operator==(const DrivePeople&) const = default;

  static DrivePeople fromPage(const account::PeopleWire::DrivePage& page, PeopleDate now);

  // Roster Members ("member" exactly), not suspended, with no live direct grant here.
  std::vector<TeamMember> membersWithoutGrant() const;
  // Of those, the ones the page does not list.
  std::vector<TeamMember> unlistedMembers() const;
  // The listed openers (a level, not suspended; for onlyAdded not through everyone), then for
  // everyone the grantless Members who are not among them.
  std::vector<std::string> openerNames(WhoCanOpen who) const;
  // The openers named, and for everyone without a roster the team's members the page does not
  // list: everyone on the team but the listed people who are not Guests.
  int64_t openerCount(WhoCanOpen who) const;
  // The first names of the listed managers (Can manage, not suspended).
  std::vector<std::string> managerFirstNames() const;
};

// What the Access tab has: the drive's people, the sentence of a gateway without a people route,
// the sentence of a load that failed, or a load under way.
struct PeopleState {
  struct Loaded {
    DrivePeople people;
    bool operator==(const Loaded&) const = default;
  };
  struct Unavailable {
    std::string sentence;
    bool operator==(const Unavailable&) const = default;
  };
  struct Failed {
    std::string sentence;
    bool operator==(const Failed&) const = default;
  };
  struct Loading {
    bool operator==(const Loading&) const = default;
  };
  std::variant<Loaded, Unavailable, Failed, Loading> value = Loading{};
  bool operator==(const PeopleState&) const = default;
};

// The team page's members in its order: the name, else the e-mail, else "Someone"; the role text
// as sent.
std::vector<TeamMember> teamMembers(const account::PeopleWire::OrgPage& page);
// The same, each with its grants from the drives' pages (by drive id).
std::vector<TeamMember> teamMembersWithGrants(const account::PeopleWire::OrgPage& page,
                                              const std::map<std::string, account::PeopleWire::DrivePage>& drives);
// The member's live direct grant on each drive (the first row naming them there), and for a Guest
// the earliest end among them.
TeamMember addGrants(TeamMember member, const std::map<std::string, account::PeopleWire::DrivePage>& drives);

}  // namespace pelk::app::views
