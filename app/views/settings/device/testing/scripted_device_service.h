// A settings service for the device pages' tests and pictures: the canned service, whose device
// page actions are recorded by name with their argument ("setAutomaticLimit 50") and answered
// later, on the GUI thread, with the outcome set for them in `answers` by name, else done with
// "Saved.". Its soon set is `soonSet`.
//
// Thread-safety: GUI thread only.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "app/services/settings/testing/fixture_settings_service.h"

namespace pelk::app::views::testing {

class ScriptedDeviceService : public FixtureSettingsService {
 public:
  ScriptedDeviceService() : FixtureSettingsService({}) {}

  std::vector<std::string> calls;
  std::map<std::string, SettingsOutcome> answers;
  std::set<SettingsSoon> soonSet;

  std::set<SettingsSoon> soon() const override { return soonSet; }
  void setOpenAtLogin(bool on, SettingsAnswer a) override { answer("setOpenAtLogin", on ? "on" : "off", std::move(a)); }
  void setNotification(NotificationKind kind, bool on, SettingsAnswer a) override;
  void setDefaultDisk(const DiskChoice& disk, SettingsAnswer a) override { answer("setDefaultDisk", disk.name, std::move(a)); }
  void setAutomaticLimit(int64_t gigabytes, SettingsAnswer a) override {
    answer("setAutomaticLimit", std::to_string(gigabytes), std::move(a));
  }
  void signOutThisDevice(SettingsAnswer a) override { answer("signOutThisDevice", "", std::move(a)); }
  void openAccountWeb(SettingsAnswer a) override { answer("openAccountWeb", "", std::move(a)); }
  void openSystemSettings(SystemSettingsPlace place, SettingsAnswer a) override;
  void refresh() override { calls.push_back("refresh"); }
  void signIn() override { calls.push_back("signIn"); }
  void checkForUpdates() override { calls.push_back("checkForUpdates"); }
  void takeOver() override { calls.push_back("takeOver"); }

 private:
  void answer(const std::string& name, const std::string& argument, SettingsAnswer a);
};

}  // namespace pelk::app::views::testing
