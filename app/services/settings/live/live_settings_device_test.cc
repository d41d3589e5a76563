// This device's settings: the features drawn as coming soon, the login unit enabled and disabled
// through the agents' supervisor without a start, the desktop's settings through recording
// programs on a test PATH, the default disk in real defaults, and the automatic limit's answer and
// its safeguard question.
#include "app/services/settings/live/live_settings_device.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDeadlineTimer>

#include "app/models/default_disk.h"
#include "app/spine/agents/testing/supervisor_pid.h"
#include "app/spine/tokens/cost_texts.h"
#include "app/spine/tokens/safeguards.h"
#include "app/services/settings/live/desktop_settings_command.h"
#include "app/services/settings/live/live_settings_service.h"
#include "app/models/cache_model.h"
#include "app/account/testing/qt_loop.h"
#include "platform/desktop/testing/log_capture.h"
#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

// Decimal gigabytes, so the 3 * GB owed further down is 3,000,000,000 bytes.
constexpr uint64_t GB = 1'000'000'000;

// Each test calls this first: the device's answers can arrive through Qt's event loop, which needs
// the application object to exist.
QCoreApplication& app() { return account::testing::guiApp(); }

bool until(const std::function<bool()>& done) { return account::testing::spinUntil(done); }

// Turns a callback answer into a return value. It works whether the reply comes inside the call or
// later from the event loop, since got is looked at after the call. With no reply the EXPECT fails
// and a default outcome is returned, so the caller's own comparison still runs instead of reading
// an empty optional.
SettingsOutcome answered(const std::function<void(LiveDeviceSettings::Answer)>& call) {
  std::optional<SettingsOutcome> got;
  call([&](const SettingsOutcome& o) { got = o; });
  EXPECT_TRUE(until([&] { return got.has_value(); }));
  return got.value_or(SettingsOutcome());
}

// Whether moves are served has three states, and unknown counts like yes. An explicit no adds
// driveMove and defaultDisk to the nine others, which gives eleven.
TEST(LiveDeviceSettings, SoonHasNineMembersAndElevenWithoutMoves) {
  app();
  const struct {
    std::optional<bool> serves;
    size_t count;
  } cases[] = {{std::nullopt, 9}, {true, 9}, {false, 11}};
  for (const auto& c : cases) {
    LiveDevicePieces p;
    p.servesMoves = [&] { return c.serves; };
    LiveDeviceSettings device(std::move(p));
    const auto soon = device.soon();
    EXPECT_EQ(soon.size(), c.count);
    // An empty optional compared with false is not equal, so the unknown case expects the member
    // to be absent, just as true does.
    EXPECT_EQ(soon.contains(SettingsSoon::driveMove), c.serves == false);
    EXPECT_EQ(soon.contains(SettingsSoon::defaultDisk), c.serves == false);
    // These two don't depend on the answer about moves: they hold in all three cases.
    EXPECT_FALSE(soon.contains(SettingsSoon::whoCanOpen));
    EXPECT_TRUE(soon.contains(SettingsSoon::billing));
  }
}

// The program's own unit under the supervisor: enabled and disabled, never started by it.
TEST(LiveDeviceSettings, OpenAtLoginEnablesTheUnitWithoutASecondStart) {
  app();
  // The supervisor gets a runtime folder of its own, set in the environment before the manager is
  // made, so the test doesn't meet a supervisor or enabled units from the real session.
  pelk::testing::TempDir runtime("device-rt");
  pelk::testing::TempDir units("device-units");
  pelk::testing::TempDir marks("device-marks");
  ::setenv("XDG_RUNTIME_DIR", runtime.path().c_str(), 1);
  // A start of the unit would leave its mark.
  units.write("pelkDrive.service", "[Service]\nExecStart=/bin/sh -c 'touch " + marks.join("started") +
                                       "; exec sleep 1000'\n[Install]\nWantedBy=graphical-session.target\n");
  const spine::AgentManager manager{PELK_SUPERVISOR_PROGRAM, {}, units.path()};
  int refreshed = 0;
  LiveDevicePieces p;
  // The real piece is used here, not a recorder: the status checks below ask the supervisor itself
  // what became of the unit.
  p.setLogin = LiveDevicePieces::loginUnit(manager);
  p.refreshDeviceState = [&] { ++refreshed; };
  LiveDeviceSettings device(std::move(p));
  desktop::testing::LogCapture log;
  EXPECT_EQ(answered([&](auto a) { device.setOpenAtLogin(true, std::move(a)); }),
            SettingsOutcome::done("Saved on this device only."));
  // Asked of the supervisor rather than read from the outcome, so a "Saved" sentence without an
  // enabled unit would fail here.
  EXPECT_EQ(spine::handleStatus(manager, LiveSettingsService::kLoginUnit), spine::HandleStatus::enabled);
  EXPECT_EQ(answered([&](auto a) { device.setOpenAtLogin(false, std::move(a)); }),
            SettingsOutcome::done("Saved on this device only."));
  // The unit file is still in its folder at this point, so notRegistered comes from the disabling
  // and not from a missing file.
  EXPECT_EQ(spine::handleStatus(manager, LiveSettingsService::kLoginUnit), spine::HandleStatus::notRegistered);
  EXPECT_FALSE((::access(marks.join("started").c_str(), F_OK) == 0));
  // One refresh for enabling and one for disabling.
  EXPECT_EQ(refreshed, 2);
  EXPECT_TRUE(log.matching("login item").empty());

  // A unit folder without the unit: the tool fails, the line names it, nothing else changes.
  pelk::testing::TempDir empty("device-none");
  LiveDevicePieces failing;
  failing.setLogin = LiveDevicePieces::loginUnit(spine::AgentManager{PELK_SUPERVISOR_PROGRAM, {}, empty.path()});
  failing.refreshDeviceState = [&] { ++refreshed; };
  LiveDeviceSettings broken(std::move(failing));
  EXPECT_EQ(answered([&](auto a) { broken.setOpenAtLogin(true, std::move(a)); }),
            SettingsOutcome::failed("That change didn\u2019t save. Nothing else was changed."));
  // Matches the tool's own message with the full path of the unit. The capture began before the
  // successful calls, so a count of one also shows that they logged no such line.
  EXPECT_EQ(log.matching("[settings] error: login item register failed: Unit file " + empty.join("pelkDrive.service") +
                         " does not exist.")
                .size(),
            1u);
  // A failed change refreshes too, 2 + 1 = 3, so the page is drawn again from the state that
  // really holds.
  EXPECT_EQ(refreshed, 3);

  // Without the piece that writes the entry the answer still comes, and says nothing changed.
  LiveDeviceSettings without{LiveDevicePieces{}};
  EXPECT_EQ(answered([&](auto a) { without.setOpenAtLogin(true, std::move(a)); }),
            SettingsOutcome::failed(LiveSettingsService::kNotHere));
  // The supervisor outlives the calls that needed it, so it is stopped by hand, while the runtime
  // folder that leads to its pid still exists. The check matters: kill with 0 or -1 would signal a
  // whole group of processes, this test among them.
  if (pid_t pid = spine::testing::supervisorPid(runtime.path()); pid > 0) ::kill(pid, SIGTERM);
}

TEST(LiveDeviceSettings, EachSettingsPlaceOpensTheDesktopsOwnOrSaysItCannot) {
  app();
  pelk::testing::TempDir bin("device-bin");
  pelk::testing::TempDir heard("device-heard");
  const std::vector<const char*> programs = {"gnome-control-center", "systemsettings", "baobab", "xfce4-notifyd-config"};
  for (const char* program : programs) {
    // The echo puts a space between name and arguments even when there are none, which is why the
    // table expects "xfce4-notifyd-config " with a trailing space.
    bin.write(program, std::string("#!/bin/sh\necho \"$(basename \"$0\") $*\" > ") + heard.join(program) + "\n");
    ASSERT_EQ(::chmod(bin.join(program).c_str(), 0755), 0);
  }
  using P = SystemSettingsPlace;
  // The desktop may be a list parted by colons, as in "ubuntu:GNOME", where one part has to match
  // as a whole. Storage opens baobab even with an empty desktop name, while notifications and
  // login items depend on the desktop.
  const struct {
    const char* desktop;
    P place;
    const char* ran;  // program and arguments, none: nothing opens and the page is told
  } cases[] = {
      {"ubuntu:GNOME", P::notifications, "gnome-control-center notifications"},
      {"KDE", P::notifications, "systemsettings kcm_notifications"},
      {"XFCE", P::notifications, "xfce4-notifyd-config "},
      {"MATE", P::notifications, nullptr},  // its program is not installed here
      {"GNOME", P::loginItems, nullptr},
      {"KDE", P::loginItems, "systemsettings kcm_autostart"},
      {"", P::loginItems, nullptr},
      {"GNOME", P::storage, "baobab /home/someone"},
      {"", P::storage, "baobab /home/someone"},
      {"KDE", P::filesAndFolders, nullptr},
      // A name that merely holds the desktop's is another desktop.
      {"GNOME-Flashback-X", P::notifications, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.desktop) + " " + std::string(rawValue(c.place)));
    // Several rows run the same program. A file left by an earlier row would satisfy the wait
    // below before the new process had written anything.
    for (const char* program : programs) ::unlink(heard.join(program).c_str());
    // A fresh capture for each row, so the count of one below covers this row's lines alone.
    desktop::testing::LogCapture log;
    LiveDevicePieces p;
    p.desktop = c.desktop;
    p.searchPath = bin.path();
    p.home = "/home/someone";
    std::vector<std::string> started;
    // Records the program, then hands it to the real detached runner, so both the choice and the
    // actual start are tested.
    p.run = [&, live = LiveDevicePieces::detached()](const std::string& program, std::vector<std::string> args) {
      started.push_back(program);
      live(program, std::move(args));
    };
    LiveDeviceSettings device(std::move(p));
    const SettingsOutcome outcome = answered([&](auto a) { device.openSystemSettings(c.place, std::move(a)); });
    if (!c.ran) {
      EXPECT_TRUE(started.empty());
      EXPECT_EQ(outcome, SettingsOutcome::failed(noDesktopSettingsSentence(c.place)));
      EXPECT_EQ(log.matching("no settings open for " + std::string(rawValue(c.place))).size(), 1u);
      continue;
    }
    // Success carries an empty sentence: the window that opens is the answer.
    EXPECT_EQ(outcome, SettingsOutcome::done(""));
    // An ASSERT, because the next lines index started[0].
    ASSERT_EQ(started.size(), 1u);
    const std::string program = platform::last_component(started[0]);
    EXPECT_EQ(started[0], bin.join(program));
    // The program runs detached, so the outcome arrives without waiting for it. Two waits are
    // needed: the shell creates the file before echo fills it, and a file that merely exists may
    // still be empty. The newline marks the complete line.
    ASSERT_TRUE(until([&] { return platform::read_file(heard.join(program)).ok(); }));
    ASSERT_TRUE(until([&] { return platform::read_file(heard.join(program)).value().find('\n') != std::string::npos; }));
    EXPECT_EQ(platform::read_file(heard.join(program)).value(), std::string(c.ran) + "\n");
  }
  // Without the program on the path nothing opens either, and the page hears why.
  desktop::testing::LogCapture log;
  LiveDevicePieces p;
  p.desktop = "GNOME";
  // The rows after the last start have unlinked every recorded file, so this folder is on the path
  // but holds no program.
  p.searchPath = heard.path();
  int runs = 0;
  p.run = [&](const std::string&, std::vector<std::string>) { ++runs; };
  LiveDeviceSettings device(std::move(p));
  EXPECT_EQ(answered([&](auto a) { device.openSystemSettings(P::storage, std::move(a)); }),
            SettingsOutcome::failed(noDesktopSettingsSentence(P::storage)));
  EXPECT_EQ(runs, 0);
  // The line names both the place and the desktop, which is what tells this refusal from one on an
  // unknown desktop.
  EXPECT_EQ(log.matching("no settings open for storage on this desktop (GNOME)").size(), 1u);
}

TEST(LiveDeviceSettings, TheDefaultDiskKeys) {
  app();
  pelk::testing::TempDir dir("device-defaults");
  // Real defaults over a file in the temporary folder, so the test can also check whether that
  // file was written at all.
  desktop::Defaults defaults(dir.join("defaults.json"));
  const DiskChoice home{"Home", 50 * GB, true, true, 100 * GB, "/"};
  const DiskChoice back{"Back", 40 * GB, false, true, 80 * GB, "/mnt/Back"};
  LiveDevicePieces p;
  p.defaults = &defaults;
  p.disks = [&] { return LocalDisks::Listing{{home, back}, home, false}; };
  // Both ids are expected in the placed list after each successful change: drives that exist when
  // the default changes are recorded, so the new default applies to later ones.
  p.drives = [] { return std::vector<std::string>{"d-a", "d-b"}; };
  LiveDeviceSettings device(std::move(p));
  // A missing list reads as empty, and sorting makes the comparison independent of the order in
  // which the drives were stored.
  auto placed = [&] {
    std::vector<std::string> out;
    for (const auto& item : defaults.listValue(models::kPlacedDrivesKey).value_or(desktop::DefaultList{}))
      out.push_back(std::get<std::string>(item));
    std::sort(out.begin(), out.end());
    return out;
  };

  // A disk with no path, offered nowhere: the sentence, and nothing written.
  const DiskChoice stick{"Stick", 0, false, false, std::nullopt, std::nullopt};
  EXPECT_EQ(answered([&](auto a) { device.setDefaultDisk(stick, std::move(a)); }),
            SettingsOutcome::failed("PELK DRIVE can\u2019t tell where Stick is mounted. Nothing changed."));
  EXPECT_FALSE((::access(dir.join("defaults.json").c_str(), F_OK) == 0));

  EXPECT_EQ(answered([&](auto a) { device.setDefaultDisk(back, std::move(a)); }),
            SettingsOutcome::done("Saved. Drives you set up from now on keep their files on Back. Drives already "
                                  "set up don\u2019t move."));
  EXPECT_EQ(defaults.textValue(models::kDefaultDiskKey), "/mnt/Back");
  EXPECT_EQ(defaults.textValue(models::kDefaultDiskNameKey), "Back");
  EXPECT_EQ(placed(), (std::vector<std::string>{"d-a", "d-b"}));

  // This device's own disk, by its name or by "/": no default, every drive still placed.
  for (const DiskChoice& own : {home, DiskChoice{"System", 1, true, true, std::nullopt, "/"}}) {
    // Puts the name back before each pass. Without this the second pass would find it already
    // removed by the first and prove nothing.
    ASSERT_TRUE(defaults.set(models::kDefaultDiskNameKey, std::string("Back")));
    EXPECT_EQ(answered([&](auto a) { device.setDefaultDisk(own, std::move(a)); }),
              SettingsOutcome::done("Saved. Drives you set up from now on keep their files on " + own.name +
                                    ". Drives already set up don\u2019t move."));
    EXPECT_EQ(defaults.textValue(models::kDefaultDiskKey), "");
    // The two keys end differently: the path key still has a value, while the name key is gone.
    EXPECT_EQ(defaults.textValue(models::kDefaultDiskNameKey), std::nullopt);
    EXPECT_EQ(placed(), (std::vector<std::string>{"d-a", "d-b"}));
  }
}

TEST(LiveDeviceSettings, TheAutomaticLimitAnswersThenAsksOrApplies) {
  app();
  spine::Safeguards safeguards;
  CacheModel cache{CacheServices{}};
  // Read through a reference on each call, so raising it later changes the device's answer without
  // building a new one.
  uint64_t owed = 0;
  LiveDevicePieces p;
  p.cache = &cache;
  p.safeguards = &safeguards;
  p.owedBytes = [&] { return owed; };
  LiveDeviceSettings device(std::move(p));
  // The limit is only announced here. The question, or the change without one, comes from
  // confirmAutomaticLimit, which the test calls itself.
  EXPECT_EQ(answered([&](auto a) { device.setAutomaticLimit(20, std::move(a)); }),
            SettingsOutcome::started("Setting the limit to 20 GB\u2026"));

  // Nothing waiting to upload: no question; the limit goes to the cache model with a token it takes.
  desktop::testing::LogCapture log;
  device.confirmAutomaticLimit(20);
  EXPECT_FALSE(safeguards.pending());
  ASSERT_TRUE(until([&] { return !log.matching("20 GB was confirmed").empty(); }));
  EXPECT_EQ(log.matching("reconnectIdle: tier 0, no prompt").size(), 1u);
  // Past the token's check: it stops only at the limit this empty model never checked.
  EXPECT_EQ(log.matching("cache limit not applied: 20 GB was confirmed but 0 GB was checked last").size(), 1u);

  // Bytes owed: the question, whose cancel puts the picker back.
  owed = 3 * GB;
  device.confirmAutomaticLimit(20);
  // An ASSERT, since the lines below look into the pending question.
  ASSERT_TRUE(safeguards.pending());
  EXPECT_EQ(safeguards.pending()->action, spine::Safeguard::Action::reconnectWithBytesOwed);
  EXPECT_EQ(safeguards.pending()->kind, spine::Safeguard::Kind::Restart);
  EXPECT_EQ(safeguards.pending()->question.title, "Set the limit to 20 GB");
  EXPECT_EQ(safeguards.pending()->question.cost, spine::restartCostLine("To use the new 20 GB limit,", 3 * GB, ""));
  EXPECT_FALSE(safeguards.pending()->question.verb);
  int pickerPutBack = 0;
  QObject::connect(&cache, &CacheModel::changed, [&] { ++pickerPutBack; });
  // The count is read right after cancelling, with no event loop turn between, so the cache
  // model's changed signal has to come from within the cancel.
  safeguards.cancel();
  EXPECT_FALSE(safeguards.pending());
  EXPECT_EQ(pickerPutBack, 1);
  // Gives a wrongly queued change the chance to run. The count then stays at the one line from the
  // first half, which shows that the cancelled limit never reached the cache model.
  QCoreApplication::processEvents();
  EXPECT_EQ(log.matching("20 GB was confirmed").size(), 1u);
}

}  // namespace
}  // namespace pelk::app::views
