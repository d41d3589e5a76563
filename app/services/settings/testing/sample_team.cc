/*
 * Builds fixed people, drive and organization values for the settings pages. samplePeople makes
 * the whole team, and sampleDrivePeople cuts such a list down to what one viewer sees on the
 * drive. Times come from the caller's SampleDates, so passing one object to both samplePeople and
 * sampleOrganization puts their times of day on one reference day.
 */
#include "app/services/settings/testing/sample_team.h"

#include <variant>

namespace pelk::app::views::testing {
namespace {

PersonAccess person(std::string id, std::string name, std::string email, TeamRole role, DriveAccess access,
                    PersonAccess::Source source) {
  PersonAccess p;
  p.id = std::move(id);
  p.name = std::move(name);
  p.email = std::move(email);
  p.role = role;
  p.access = access;
  p.source = std::move(source);
  return p;
}

}  // namespace

std::vector<PersonAccess> samplePeople(SampleDates& dates) {
  PersonAccess owner = person("id_sample_ines", "Ines Marlow", "ines@tidewater.example", TeamRole::owner,
                              DriveAccess::manage, PersonAccess::RunsTheTeam{});
  owner.lastOpened = dates.at(9, 2);
  PersonAccess admin = person("id_sample_theo", "Theo Brandt", "theo@tidewater.example", TeamRole::admin,
                              DriveAccess::manage, PersonAccess::RunsTheTeam{});
  admin.lastOpened = dates.at(15, 48);
  PersonAccess editor = person("id_sample_priya", "Priya Natarajan", "priya@tidewater.example", TeamRole::member,
                               DriveAccess::edit, PersonAccess::Everyone{});
  editor.lastOpened = dates.at(13, 20);
  PersonAccess quiet = person("id_sample_jonah", "Jonah Reyes", "jonah@tidewater.example", TeamRole::member,
                              DriveAccess::edit, PersonAccess::Everyone{});
  // The guest and the suspended person below take the name of whoever added them from the records
  // above, so the owner and the admin have to be built first.
  PersonAccess guest = person("id_sample_lena", "Lena Osei", "lena@harbourlight.example", TeamRole::guest,
                              DriveAccess::view, PersonAccess::Added{owner.name});
  guest.lastOpened = dates.at(14, 5);
  // The end is the local midnight that starts 9 January, so 8 January is the guest's last whole
  // day.
  guest.ends = dates.day(2027, 1, 9);
  guest.canMakeLinks = true;
  guest.linksMade = 3;
  PersonAccess suspended = person("id_sample_carl", "Carl Dufresne", "carl@tidewater.example", TeamRole::member,
                                  DriveAccess::view, PersonAccess::Added{admin.name});
  suspended.suspended = true;
  return {owner, admin, editor, quiet, guest, suspended};
}

DrivePeople sampleDrivePeople(const std::vector<PersonAccess>& people, const std::string& viewer) {
  DrivePeople drive;
  drive.whoCanOpen = WhoCanOpen::everyone;
  // The viewer's role and level are fixed here, not looked up in `people`: an id that matches
  // nobody still gives an Admin who can manage, but no listed person is marked as me.
  drive.you.id = viewer;
  drive.you.role = TeamRole::admin;
  drive.you.level = DriveAccess::manage;
  for (const PersonAccess& p : people) {
    // People who have the drive only through Everyone are not listed one by one. For the sample
    // team seen by id_sample_theo, the list holds the owner, the admin, the guest and the
    // suspended member.
    const bool reached = std::holds_alternative<PersonAccess::Added>(p.source) ||
                         std::holds_alternative<PersonAccess::Folder>(p.source) ||
                         std::holds_alternative<PersonAccess::RunsTheTeam>(p.source);
    if (reached || p.id == viewer) {
      PersonAccess listed = p;
      listed.isMe = p.id == viewer;
      drive.people.push_back(std::move(listed));
    }
    // Counted apart from the listing, so Members left out above still count: the sample team gives
    // 2, the two Everyone members, as the third Member is suspended.
    if (p.role == TeamRole::member && !p.suspended) ++drive.teamMembers;
  }
  return drive;
}

OrgSettings sampleOrganization(SampleDates& dates) {
  OrgSettings o;
  o.name = "Tidewater Studio";
  o.defaults.newDrives = WhoCanOpen::everyone;
  o.defaults.guestDays = 90;
  o.guestDevices = 3;
  o.policy.external = true;
  o.policy.audience = LinkAudience::anyone;
  o.policy.maxDays = 30;
  o.policy.requirePassword = false;
  o.policy.downloads = false;
  o.admins = {"Theo Brandt"};
  o.activity = std::vector<OrgEvent>{
      {"1", "Ines", "invited lena@tidewater.example", dates.at(15, 48)},
      {"2", "Priya", "made a link to Promo Spots for a client", dates.at(9, 2)},
  };
  o.plan = "Team";
  return o;
}

}  // namespace pelk::app::views::testing
