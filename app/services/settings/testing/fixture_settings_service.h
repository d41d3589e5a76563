// A canned settings service for pictures and tests: every requirement answers at once (on the next
// turn of the GUI thread's event loop) with a fixed sentence or the sample team, and touches
// nothing: no daemon, no gateway, no setting. The program never makes one. Its soon set is the one
// it was made with; it leaves every destructive action for the page to confirm. The sample times
// are read from `now` (see SampleDates) and the time a rename names is `now` when it is asked.
//
// Thread-safety: GUI thread only.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <set>
#include <vector>

#include "app/services/settings/people/drive_people.h"
#include "app/services/settings/settings_service.h"
#include "app/services/settings/testing/sample_dates.h"

namespace pelk::app::views::testing {

class FixtureSettingsService : public SettingsService {
 public:
  using Clock = SampleDates::Clock;
  // The sample team's person whose view of the sample drive loadDrivePeople answers.
  static constexpr const char* kViewer = "id_sample_theo";

  explicit FixtureSettingsService(std::set<SettingsSoon> soon,
                                  Clock now = [] { return std::chrono::system_clock::now(); },
                                  QObject* parent = nullptr);

  // The six sample people, made at the first use.
  const std::vector<PersonAccess>& people();

  std::set<SettingsSoon> soon() const override { return soon_; }
  void refresh() override {}
  bool confirmsOwnActions() const override { return false; }
  void setOpenAtLogin(bool on, SettingsAnswer answer) override;
  void setNotification(NotificationKind kind, bool on, SettingsAnswer answer) override;
  void openSystemSettings(SystemSettingsPlace, SettingsAnswer a) override { answerLater(std::move(a), SettingsOutcome::done("")); }
  void setDefaultDisk(const DiskChoice& disk, SettingsAnswer answer) override;
  void setAutomaticLimit(int64_t gigabytes, SettingsAnswer answer) override;
  void checkForUpdates() override {}
  void takeOver() override {}
  void checkMove(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void moveStore(const std::string& drive, const DiskChoice& destination, SettingsAnswer answer) override;
  void cancelMove(const std::string& drive, SettingsAnswer answer) override;
  void letGoOfAwayDisk(const std::string& drive, SettingsAnswer answer) override;
  void answerAwayDisk(const std::string& drive, uint8_t answerByte, SettingsAnswer answer) override;
  void forgetMove(const std::string&) override {}
  void setDriveLimit(const std::string& drive, std::optional<int64_t> gigabytes, SettingsAnswer answer) override;
  std::optional<int64_t> driveLimit(const std::string&) const override { return std::nullopt; }
  void setMountWhen(const std::string& drive, mounting::Moment moment, bool on, SettingsAnswer answer) override;
  void clearCache(const std::string& drive, SettingsAnswer answer) override;
  void removeKeptOffline(const std::string& drive, const std::string& folder, SettingsAnswer answer) override;
  void renameDrive(const std::string& drive, const std::string& name, SettingsAnswer answer) override;
  void setColour(const std::string& drive, const std::string& colour, SettingsAnswer answer) override;
  // The action is never run: there is no drive to show.
  void mountThen(const std::string&, std::function<void(const std::string&)>) override {}
  void setWhoCanOpen(const std::string& drive, WhoCanOpen who, SettingsAnswer answer) override;
  void askManager(const std::string& drive, SettingsAnswer answer) override;
  void retireDrive(const std::string& drive, SettingsAnswer answer) override;
  void bringBack(const std::string& drive, SettingsAnswer answer) override;
  // Whatever the drive, the sample drive's people as kViewer sees them.
  void loadDrivePeople(const std::string& drive, std::function<void(const PeopleState&)> loaded) override;
  void changeAccess(const PersonAccess& person, const std::string& drive, DriveAccess level,
                    std::optional<SettingsDate> ends, SettingsAnswer answer) override;
  void addPeople(const std::vector<TeamMember>& people, const std::string& drive, DriveAccess level,
                 std::optional<SettingsDate> ends, SettingsAnswer answer) override;
  void setSuspended(const std::string& personId, const std::string& name, bool lift, SettingsAnswer answer) override;
  void removeFromDrive(const PersonAccess& person, const std::string& drive, SettingsAnswer answer) override;
  void signIn() override {}
  void signOutThisDevice(SettingsAnswer answer) override;
  void loadOrganization(std::function<void(const OrgState&)> loaded) override;
  void renameOrganization(const std::string& name, SettingsAnswer answer) override;
  void setMark(SettingsAnswer answer) override;
  void setGuestDeviceLimit(int64_t devices, SettingsAnswer answer) override;
  void setOrgDefaults(const OrgDefaults& defaults, SettingsAnswer answer) override;
  void setLinkPolicy(const LinkPolicy& policy, SettingsAnswer answer) override;
  // openAccountWeb and openBilling answer as every service does (SettingsService's own bodies).

 private:
  void done(SettingsAnswer answer, std::string sentence);

  std::set<SettingsSoon> soon_;
  Clock now_;
  SampleDates dates_;
  std::optional<std::vector<PersonAccess>> people_;
};

}  // namespace pelk::app::views::testing
