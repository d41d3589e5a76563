/*
 * Answers settings requests with canned text. A setter builds its sentence at once, from its
 * arguments where the wording needs them, and passes it through done() to the inherited
 * answerLater; the two loaders check their callback and post a queued call themselves. No setter
 * stores what it was given, so requests don't affect each other and can come in any order. The
 * sample people are kept after the first use, and the sample dates and the rename time read the
 * same clock.
 */
#include "app/services/settings/testing/fixture_settings_service.h"

#include <QMetaObject>

#include <limits>

#include "app/design/labels/relative_day.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/services/settings/live/live_settings_team.h"
#include "app/services/settings/testing/sample_team.h"
#include "platform/desktop/home_volume.h"

namespace pelk::app::views::testing {
namespace {

// Shared by the setters whose answer names neither the value nor the drive; the tests compare it
// word for word.
constexpr const char* kThisDeviceOnly = "Saved on this device only.";

// The automatic limit in bytes: below nothing is nothing, and the product stops at what a signed
// 64-bit count holds.
uint64_t limitBytes(int64_t gigabytes) {
  // Zero and negative limits both end here, so the conversion to unsigned below never sees a
  // negative number: -5 gives 0, not a huge count.
  if (gigabytes <= 0) return 0;
  constexpr int64_t kGigabyte = 1'000'000'000;
  constexpr int64_t kMost = std::numeric_limits<int64_t>::max();
  // Divides before it multiplies, because a signed product that overflows is undefined. kMost /
  // kGigabyte is 9,223,372,036: a limit of 38 gives 38,000,000,000 bytes, while 9,223,372,037 or
  // more gives kMost.
  return gigabytes > kMost / kGigabyte ? uint64_t(kMost) : uint64_t(gigabytes * kGigabyte);
}

}  // namespace

// The clock is copied into now_ and only then moved into dates_. This holds because now_ is
// declared before dates_ in the class; with the declarations swapped, now_ would copy a function
// already moved from.
FixtureSettingsService::FixtureSettingsService(std::set<SettingsSoon> soon, Clock now, QObject* parent)
    : SettingsService(parent), soon_(std::move(soon)), now_(now), dates_(std::move(now)) {}

const std::vector<PersonAccess>& FixtureSettingsService::people() {
  // Built once and kept, so later calls return the same people even if the clock has passed
  // midnight since. The reference returned stays valid as long as the service lives.
  if (!people_) people_ = samplePeople(dates_);
  return *people_;
}

// Takes both arguments by value and moves them on, so the answer still has its callback and text
// after the caller's locals are gone.
void FixtureSettingsService::done(SettingsAnswer answer, std::string sentence) {
  answerLater(std::move(answer), SettingsOutcome::done(std::move(sentence)));
}

void FixtureSettingsService::setOpenAtLogin(bool, SettingsAnswer answer) { done(std::move(answer), kThisDeviceOnly); }
void FixtureSettingsService::setNotification(NotificationKind, bool, SettingsAnswer answer) {
  done(std::move(answer), kThisDeviceOnly);
}
void FixtureSettingsService::setDefaultDisk(const DiskChoice& disk, SettingsAnswer answer) {
  done(std::move(answer), "Drives you set up from now on keep their files on " + disk.name +
                              ". Drives already set up don\u2019t move.");
}
// The sentence shows the limit after limitBytes has bounded it, not the number asked for: -5 reads
// as 0 bytes.
void FixtureSettingsService::setAutomaticLimit(int64_t gigabytes, SettingsAnswer answer) {
  done(std::move(answer), "Saved. The limit is " + byteCountText(limitBytes(gigabytes)) + ".");
}
void FixtureSettingsService::checkMove(const std::string&, const DiskChoice&, SettingsAnswer answer) {
  done(std::move(answer), "Ready. 38 GB will move. About 4 minutes.");
}
void FixtureSettingsService::moveStore(const std::string&, const DiskChoice& destination, SettingsAnswer answer) {
  done(std::move(answer), "Moving to " + destination.name + ".");
}
// Answers started where the other setters here answer done, so it calls answerLater directly.
void FixtureSettingsService::cancelMove(const std::string&, SettingsAnswer answer) {
  answerLater(std::move(answer), SettingsOutcome::started(""));
}
// The volume name is asked of the machine at each call, so this sentence differs between machines;
// a test has to build its expected text from the same function.
void FixtureSettingsService::letGoOfAwayDisk(const std::string&, SettingsAnswer answer) {
  done(std::move(answer),
       "Let go of Field SSD. Files kept offline download again onto " + desktop::homeVolumeName() + ".");
}
void FixtureSettingsService::answerAwayDisk(const std::string&, uint8_t, SettingsAnswer answer) {
  done(std::move(answer), "Still can\u2019t find Field SSD.");
}
void FixtureSettingsService::setDriveLimit(const std::string&, std::optional<int64_t>, SettingsAnswer answer) {
  done(std::move(answer), kThisDeviceOnly);
}
void FixtureSettingsService::setMountWhen(const std::string&, mounting::Moment, bool, SettingsAnswer answer) {
  done(std::move(answer), kThisDeviceOnly);
}
void FixtureSettingsService::clearCache(const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Cleared 38 GB. 2 files waiting to upload were left alone.");
}
void FixtureSettingsService::removeKeptOffline(const std::string&, const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Removed from this device. Everything stays on the drive.");
}
// Reads now_ and not dates_, so the time is that of the request. timeOfDayText takes milliseconds
// since the epoch; 14:05 UTC with the zone set to Berlin in December reads 3:05 PM.
void FixtureSettingsService::renameDrive(const std::string&, const std::string&, SettingsAnswer answer) {
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now_().time_since_epoch()).count();
  done(std::move(answer), "Saved. Renamed by you, " + design::timeOfDayText(ms) + ".");
}
void FixtureSettingsService::setColour(const std::string&, const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Saved");
}
// The two choices differ in wording only; the full stop is added after either one.
void FixtureSettingsService::setWhoCanOpen(const std::string&, WhoCanOpen who, SettingsAnswer answer) {
  done(std::move(answer),
       std::string("Saved. ") + (who == WhoCanOpen::onlyAdded ? "Only people I add" : "Everyone on the team") + ".");
}
void FixtureSettingsService::askManager(const std::string&, SettingsAnswer answer) { done(std::move(answer), "Asked"); }
void FixtureSettingsService::retireDrive(const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Retired.");
}
void FixtureSettingsService::bringBack(const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Promo Spots is back.");
}

// An empty callback is dropped before any sample is built, as calling an empty std::function would
// throw later, inside the event loop.
void FixtureSettingsService::loadDrivePeople(const std::string&, std::function<void(const PeopleState&)> loaded) {
  if (!loaded) return;
  PeopleState state{PeopleState::Loaded{sampleDrivePeople(people(), kViewer)}};
  // The lambda owns the callback and the state, since it runs after this method has returned.
  // Passing this as the context makes Qt discard the call if the service is destroyed first, and
  // the queued connection keeps the answer from arriving inside the request.
  QMetaObject::invokeMethod(
      this, [loaded = std::move(loaded), state = std::move(state)] { loaded(state); }, Qt::QueuedConnection);
}

// Uses the first name alone: "Lena Osei" becomes "Lena", and a one-word name such as "Cher" stays
// whole. The end date has no effect on the sentence.
void FixtureSettingsService::changeAccess(const PersonAccess& person, const std::string&, DriveAccess level,
                                          std::optional<SettingsDate>, SettingsAnswer answer) {
  done(std::move(answer), "Saved. " + person.firstName() + " has " + std::string(driveAccessTitle(level)) + ".");
}
void FixtureSettingsService::addPeople(const std::vector<TeamMember>& people, const std::string&, DriveAccess,
                                       std::optional<SettingsDate>, SettingsAnswer answer) {
  // Exactly one person is named; other sizes are counted, so three give "3 people" and an empty
  // list gives "0 people". The size test also guards front(), which must not be called on an empty
  // vector.
  const std::string who = people.size() == 1 ? people.front().name : std::to_string(people.size()) + " people";
  done(std::move(answer), "Added. " + who + " can open this drive.");
}
// The flag reads as lifting, not suspending: true answers that the person is back, false that they
// are suspended.
void FixtureSettingsService::setSuspended(const std::string&, const std::string& name, bool lift,
                                          SettingsAnswer answer) {
  done(std::move(answer), lift ? name + " is back." : "Suspended " + name + ".");
}
void FixtureSettingsService::removeFromDrive(const PersonAccess&, const std::string&, SettingsAnswer answer) {
  done(std::move(answer), "Removed.");
}
void FixtureSettingsService::signOutThisDevice(SettingsAnswer answer) {
  done(std::move(answer), "Signed out. Files already on this device stay.");
}

// The organization is built during the call and stored in the lambda, so its dates belong to the
// moment of asking and not to the later turn that delivers it. Empty callbacks and destruction are
// handled as in loadDrivePeople.
void FixtureSettingsService::loadOrganization(std::function<void(const OrgState&)> loaded) {
  if (!loaded) return;
  QMetaObject::invokeMethod(
      this, [loaded = std::move(loaded), org = sampleOrganization(dates_)] { loaded(OrgState{OrgState::Loaded{org}}); },
      Qt::QueuedConnection);
}

void FixtureSettingsService::renameOrganization(const std::string& name, SettingsAnswer answer) {
  done(std::move(answer), "Saved. The team is now " + name + ".");
}
void FixtureSettingsService::setMark(SettingsAnswer answer) {
  done(std::move(answer), "Saved. Every app shows the new mark.");
}
void FixtureSettingsService::setGuestDeviceLimit(int64_t devices, SettingsAnswer answer) {
  done(std::move(answer), "Saved. A Guest may use " + std::to_string(devices) + " devices.");
}
void FixtureSettingsService::setOrgDefaults(const OrgDefaults&, SettingsAnswer answer) {
  done(std::move(answer), "Saved. New drives and devices start this way.");
}
void FixtureSettingsService::setLinkPolicy(const LinkPolicy&, SettingsAnswer answer) {
  done(std::move(answer), "Saved. New links follow it.");
}

}  // namespace pelk::app::views::testing
