// The canned team the fixture settings service shows: six people of a sample organization, each
// with a role, a level on the sample drive and why they have it; the drive's people as the second
// of them, an Admin who can manage it, sees them; and the organization's sample settings.
//
//   1  Owner   Can manage  runs the team         last opened 9:02
//   2  Admin   Can manage  runs the team         last opened 15:48; the viewer
//   3  Member  Can edit    everyone on the team  last opened 13:20
//   4  Member  Can edit    everyone on the team
//   5  Guest   Can view    added by 1            last opened 14:05; ends 9 January 2027; 3 links made
//   6  Member  Can view    added by 2            suspended
//
// Thread-safety: plain values and pure functions; the times come from the SampleDates given.
#pragma once

#include <vector>

#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/live/live_settings_team.h"
#include "app/services/settings/testing/sample_dates.h"

namespace pelk::app::views::testing {

std::vector<PersonAccess> samplePeople(SampleDates& dates);

// The drive's people for a viewer (the id of a sample person, an Admin who can manage the drive),
// on a drive open to everyone on the team: those added or reaching it through a folder, those who
// run the team and the viewer; counting the team's Members who are not suspended.
DrivePeople sampleDrivePeople(const std::vector<PersonAccess>& people, const std::string& viewer);

// The sample organization; its activity happened at 15:48 and 09:02 of the dates' day.
OrgSettings sampleOrganization(SampleDates& dates);

}  // namespace pelk::app::views::testing
