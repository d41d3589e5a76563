#pragma once
// A settings service for tests: every action it does not leave to the base answers done with an
// empty sentence (or `outcome` when one is set), later on the GUI thread, and is recorded by name
// in `calls`; organization loads are held in `organizationLoads` until the test answers them
// (answerOrganization), and the guest device limits asked for are kept in `guestLimits`; the soon set follows
// liveSoon of `servesMoves`, the notifications go to `defaults` when one is given, and the take-over
// runs `takeOverAction`.
//
// Thread-safety: GUI thread only.
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/settings_service.h"
#include "app/services/settings/take_over_action.h"

namespace pelk::desktop {
class Defaults;
}

namespace pelk::app::views::testing {

class RecordingSettingsService : public SettingsService {
 public:
  std::vector<std::string> calls;
  bool confirms = true;
  std::optional<bool> servesMoves;
  desktop::Defaults* defaults = nullptr;
  TakeOverAction takeOverAction;
  std::optional<SettingsOutcome> outcome;
  std::vector<std::function<void(const OrgState&)>> organizationLoads;
  std::vector<int64_t> guestLimits;

  // Answers the oldest organization load still held; false when none is.
  bool answerOrganization(const OrgState& state);

  std::set<SettingsSoon> soon() const override;
  void refresh() override { calls.push_back("refresh"); }
  bool confirmsOwnActions() const override { return confirms; }
  void setOpenAtLogin(bool, SettingsAnswer a) override { done("setOpenAtLogin", std::move(a)); }
  void setNotification(NotificationKind kind, bool on, SettingsAnswer a) override;
  void openSystemSettings(SystemSettingsPlace, SettingsAnswer a) override {
    calls.push_back("openSystemSettings");
    answerLater(std::move(a), SettingsOutcome::done(""));
  }
  void setDefaultDisk(const DiskChoice&, SettingsAnswer a) override { done("setDefaultDisk", std::move(a)); }
  void setAutomaticLimit(int64_t, SettingsAnswer a) override { done("setAutomaticLimit", std::move(a)); }
  void checkForUpdates() override { calls.push_back("checkForUpdates"); }
  void takeOver() override { takeOverAction.run(); }
  void checkMove(const std::string&, const DiskChoice&, SettingsAnswer a) override { done("checkMove", std::move(a)); }
  void moveStore(const std::string&, const DiskChoice&, SettingsAnswer a) override { done("moveStore", std::move(a)); }
  void cancelMove(const std::string&, SettingsAnswer a) override { done("cancelMove", std::move(a)); }
  void letGoOfAwayDisk(const std::string&, SettingsAnswer a) override { done("letGoOfAwayDisk", std::move(a)); }
  void answerAwayDisk(const std::string&, uint8_t, SettingsAnswer a) override { done("answerAwayDisk", std::move(a)); }
  void forgetMove(const std::string&) override { calls.push_back("forgetMove"); }
  void setDriveLimit(const std::string&, std::optional<int64_t>, SettingsAnswer a) override {
    done("setDriveLimit", std::move(a));
  }
  std::optional<int64_t> driveLimit(const std::string&) const override { return std::nullopt; }
  void setMountWhen(const std::string&, mounting::Moment, bool, SettingsAnswer a) override {
    done("setMountWhen", std::move(a));
  }
  void clearCache(const std::string&, SettingsAnswer a) override { done("clearCache", std::move(a)); }
  void renameDrive(const std::string&, const std::string&, SettingsAnswer a) override {
    done("renameDrive", std::move(a));
  }
  void setColour(const std::string&, const std::string&, SettingsAnswer a) override { done("setColour", std::move(a)); }
  void mountThen(const std::string&, std::function<void(const std::string&)>) override { calls.push_back("mountThen"); }
  void setWhoCanOpen(const std::string&, WhoCanOpen, SettingsAnswer a) override { done("setWhoCanOpen", std::move(a)); }
  void loadDrivePeople(const std::string&, std::function<void(const PeopleState&)>) override {
    calls.push_back("loadDrivePeople");
  }
  void changeAccess(const PersonAccess&, const std::string&, DriveAccess, std::optional<SettingsDate>,
                    SettingsAnswer a) override {
    done("changeAccess", std::move(a));
  }
  void addPeople(const std::vector<TeamMember>&, const std::string&, DriveAccess, std::optional<SettingsDate>,
                 SettingsAnswer a) override {
    done("addPeople", std::move(a));
  }
  void setSuspended(const std::string&, const std::string&, bool, SettingsAnswer a) override {
    done("setSuspended", std::move(a));
  }
  void removeFromDrive(const PersonAccess&, const std::string&, SettingsAnswer a) override {
    done("removeFromDrive", std::move(a));
  }
  void signIn() override { calls.push_back("signIn"); }
  void signOutThisDevice(SettingsAnswer a) override { done("signOutThisDevice", std::move(a)); }
  void loadOrganization(std::function<void(const OrgState&)> loaded) override {
    calls.push_back("loadOrganization");
    organizationLoads.push_back(std::move(loaded));
  }
  void setGuestDeviceLimit(int64_t devices, SettingsAnswer a) override {
    guestLimits.push_back(devices);
    done("setGuestDeviceLimit", std::move(a));
  }

 private:
  void done(const char* name, SettingsAnswer answer) {
    calls.push_back(name);
    answerLater(std::move(answer), outcome.value_or(SettingsOutcome::done("")));
  }
};

}  // namespace pelk::app::views::testing
