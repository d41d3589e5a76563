// The PELK DRIVE menu and its actions through pelk-finder's host over a real socketpair, the test
// standing for the file manager's module and the drive written by the test: the entries a menu
// answers with, the busy and remembered menus behind a daemon that does not answer, the cap on
// refreshes, the entries left out, and the runs the entries start with the notices they end in.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <algorithm>
#include <chrono>
#include <fstream>

#include "app/spine/daemon/free_up_space.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/finder/program/finder_host.h"
#include "extensions/finder/program/installed_app.h"
#include "extensions/finder/testing/scripted_drive.h"
#include "testing/temp_dir.h"

namespace pelk::finder {
namespace {

using testing::ScriptedDrive;
using File = ScriptedDrive::File;

constexpr uint8_t kPinned = 0x04, kResident = 0x08, kOwed = 0x10;
const std::string kRoot = "/run/pelk/0123456789abcdefghjkmnpqrs";
const std::string kRootUri = "file://" + kRoot;
const std::string kLegacy = "/run/pelk/Old share";

int argc = 1;
char arg0[] = "finder_menu_host_tests";
char* argv[] = {arg0, nullptr};

struct Notice {
  std::string identifier, title, body;
  bool operator==(const Notice&) const = default;
};

struct Rig {
  ScriptedDrive drive;
  Seconds now = 1000;
  std::vector<std::pair<Seconds, std::function<void()>>> timers;
  std::vector<std::string> errors, lines, opened;
  std::vector<Notice> notices;
  bool opens = true;
  std::function<bool(const std::string&)> opener;  // in place of `opens`, when set
  int ids = 0;
  int module = -1;
  std::vector<Mount> mounts{{kRoot, {}, "drive-jkmnpqrs.sock", false}, {kLegacy, {}, "pelkos.sock", true}};
  std::unique_ptr<FinderHost> host;
  std::string received;

  explicit Rig(Seconds budget = 30.0, bool atOnce = false) {
    static QCoreApplication* app = new QCoreApplication(argc, argv);
    (void)app;
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    module = pair[0];
    HostInputs in;
    in.relayFd = pair[1];
    in.now = [this] { return now; };
    in.timer = [this](Seconds delay, std::function<void()> work) { timers.emplace_back(now + delay, std::move(work)); };
    in.drives = [this] { return mounts; };
    in.mountRoot = "/run/pelk";
    in.socketFolder = "/run/group";
    in.periodic = false;
    in.localSize = [](const std::string&) { return std::optional<uint64_t>(); };
    in.client = [this](const std::string&, Seconds) {
      return std::shared_ptr<const app::DaemonRequesting>(&drive, [](const app::DaemonRequesting*) {});
    };
    in.freeing = [](const std::string&) { return std::optional<app::Freeing>(app::Freeing{true, 2'000'000}); };
    in.log = [this](bool error, const std::string& line) { (error ? errors : lines).push_back(line); };
    in.postNotice = [this](const std::string& id, const std::string& title, const std::string& body) {
      notices.push_back({id, title, body});
    };
    in.openURL = [this](const std::string& url) {
      opened.push_back(url);
      return opener ? opener(url) : opens;
    };
    in.newIdentifier = [this] { return "00000000-0000-4000-8000-00000000000" + std::to_string(++ids); };
    in.disk = "Home";
    in.menuBudget = budget;
    in.menuAtOnce = atOnce;
    host = std::make_unique<FinderHost>(std::move(in));
    EXPECT_TRUE(line());  // the roots
    host->drain();        // ... and the drives they stand for
  }
  ~Rig() {
    host.reset();
    ::close(module);
  }

  void write(const std::string& bytes) { ASSERT_EQ(::write(module, bytes.data(), bytes.size()), (ssize_t)bytes.size()); }
  template <typename Condition>
  bool until(Condition holds) {
    const auto bound = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!holds()) {
      if (std::chrono::steady_clock::now() > bound) return false;
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      char bytes[65536];
      const ssize_t got = ::recv(module, bytes, sizeof bytes, MSG_DONTWAIT);
      if (got > 0) received.append(bytes, static_cast<size_t>(got));
    }
    return true;
  }
  std::optional<std::string> line() {
    if (!until([&] { return received.find('\n') != std::string::npos; })) return std::nullopt;
    const size_t end = received.find('\n');
    std::string out = received.substr(0, end);
    received.erase(0, end + 1);
    return out;
  }
  // The next "items" line, the badge lines before it skipped.
  std::optional<std::string> items() {
    while (auto l = line())
      if (l->starts_with("items\t")) return l;
    return std::nullopt;
  }
  void advance(Seconds by) {
    const Seconds until = now + by;
    for (;;) {
      host->drain();
      QCoreApplication::processEvents();
      auto due = std::min_element(timers.begin(), timers.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (due == timers.end() || due->first > until) break;
      now = due->first;
      auto work = std::move(due->second);
      timers.erase(due);
      work();
    }
    now = until;
  }
  bool logged(const std::vector<std::string>& in, const std::string& line) const {
    return std::find(in.begin(), in.end(), line) != in.end();
  }
};

std::string uri(const std::string& name) { return kRootUri + "/" + name; }
std::string B(uint64_t n) { return app::byteCountText(n); }

TEST(FinderMenuHost, TheEntriesOfASelection) {
  Rig rig;
  rig.drive.put(0, File{2, "Report.pdf", false, 2'000'000, kPinned | kResident, 2'000'000, 0});
  rig.drive.put(0, File{3, "clip.mov", false, 5'000'000, 0});
  rig.drive.put(0, File{4, "Film", true, 0, 0});
  rig.drive.put(4, File{5, "only.mov", false, 1'000'000, 0});
  rig.drive.put(0, File{6, "draft.txt", false, 3'000'000, kResident | kOwed, 3'000'000, 3'000'000});

  const struct {
    std::vector<std::string> names;
    std::string entries;
  } cases[] = {
      {{"Report.pdf", "clip.mov"},
       "2 items: 1 kept offline, 1 online only\t0\t\tKeep offline (" + B(5'000'000) + ")\t1\tkeepOffline\t"
       "Make Online Only (" + B(2'000'000) + ")\t1\tfreeUpSpace"},
      // One file: its own line, and its versions.
      {{"Report.pdf"}, "Kept offline (2 MB)\t0\t\tMake Online Only (2 MB)\t1\tfreeUpSpace\tVersions\u2026\t1\tshowVersions"},
      // A folder holding one file gets no versions; bytes still owed say so instead of freeing.
      {{"Film"}, "Online only (1 MB)\t0\t\tKeep offline (1 MB)\t1\tkeepOffline"},
      {{"draft.txt", "clip.mov"},
       "2 items: 1 online only, 1 uploading\t0\t\tKeep offline (8 MB)\t1\tkeepOffline\t"
       "Uploading first: 3 MB still to go\t0\t"},
      // The drive's own top is in no listing; a file on the shared socket's drive is left out.
      {{""}, ""},
  };
  int serial = 0;
  for (const auto& c : cases) {
    std::string ask = "menu\t" + std::to_string(++serial);
    for (const std::string& n : c.names) ask += "\t" + (n.empty() ? kRootUri : uri(n));
    rig.write(ask + "\n");
    EXPECT_EQ(rig.items(), "items\t" + std::to_string(serial) + (c.entries.empty() ? "" : "\t" + c.entries));
  }
  rig.write("menu\t9\tfile://" + kLegacy + "/a.txt\n");
  EXPECT_EQ(rig.items(), "items\t9");
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::pin), 0u);
  // The last menu that offered to free is what a press finds.
  EXPECT_EQ(rig.host->menu().freeUpAsk().get(), (FreeUpAsk{{kRoot + "/Report.pdf"}, 2'000'000}));
}

TEST(FinderMenuHost, ABusyQueueGivesTheRememberedOrTheBusyMenu) {
  Rig rig(FinderMenu::kBudget);
  rig.drive.put(0, File{2, "a.mov", false, 4'000'000, kPinned | kResident, 4'000'000, 0});
  rig.drive.put(0, File{3, "Dailies", true, 0, 0});
  rig.drive.put(3, File{4, "b.mov", false, 1'000'000, 0});
  rig.write("request\t" + uri("a.mov") + "\n");  // the root folder listed once, at 1000 s
  ASSERT_EQ(rig.line(), "badge\t" + uri("a.mov") + "\tpinned");
  rig.now = 1042.5;
  rig.drive.hold();
  rig.write("request\t" + uri("a.mov") + "\n");  // the work queue now waits on the daemon
  ASSERT_TRUE(rig.until([&] { return rig.drive.asked(app::DaemonOp::list) == 2; }));

  const auto started = std::chrono::steady_clock::now();
  const auto remembered = rig.host->menu().menuFor(0, {kRoot + "/a.mov"});
  const auto busy = rig.host->menu().menuFor(0, {kRoot + "/Dailies/b.mov"});
  const double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  EXPECT_EQ(remembered, (std::vector<MenuEntry>{{"Kept offline (4 MB)", false, ""},
                                                {"Make Online Only", true, "freeUpSpace"},
                                                {"Versions\u2026", true, "showVersions"}}));
  EXPECT_TRUE(rig.logged(rig.errors, "menu: the selection was not resolved inside 0.400000 s; drawn from what the "
                                     "drive said 42 s ago"));
  EXPECT_EQ(busy, (std::vector<MenuEntry>{{"PELK DRIVE is busy, so sizes aren't shown", false, ""},
                                          {"Keep offline", true, "keepOffline"}}));
  EXPECT_TRUE(rig.logged(rig.errors, "menu: the selection was not resolved inside 0.400000 s and the drive has never "
                                     "listed it; offering the actions with no figures"));
  EXPECT_LT(took, 2 * 0.45);  // two menus, neither past the module's wait
  rig.drive.release();
}

// The module asks menus of new roots as soon as it has them, and the work queue may be waiting on
// a daemon then: the menu knows their drive all the same (the busy menu, where it was none).
TEST(FinderMenuHost, AMenuOfRootsJustNamedKnowsTheirDriveWhileTheQueueWaits) {
  Rig rig(FinderMenu::kBudget);
  rig.drive.put(0, File{2, "a.mov", false, 4'000'000, 0});
  rig.drive.hold();
  rig.write("request\t" + uri("a.mov") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.drive.asked(app::DaemonOp::list) == 1; }));

  const std::string added = "/run/pelk/abcdefghjkmnpqrs0123456789";
  rig.mounts.push_back({added, {}, "drive-abcdefgh.sock", false});
  rig.host->rescan();
  const auto roots = rig.line();
  ASSERT_TRUE(roots && roots->starts_with("roots\t")) << roots.value_or("(no line)");
  EXPECT_NE(roots->find("\tfile://" + added), std::string::npos) << *roots;
  EXPECT_EQ(rig.host->menu().menuFor(0, {added + "/b.mov"}),
            (std::vector<MenuEntry>{{"PELK DRIVE is busy, so sizes aren't shown", false, ""},
                                    {"Keep offline", true, "keepOffline"}}));
  rig.drive.release();
}

TEST(FinderMenuHost, ASelectionTheListingsCoverIsAnsweredAtOnceAndGatheredBehind) {
  Rig rig(30.0, true);
  rig.drive.put(0, File{2, "a.mov", false, 4'000'000, kPinned | kResident, 4'000'000, 0});
  rig.drive.put(0, File{3, "b.mov", false, 1'000'000, 0});
  rig.write("request\t" + uri("a.mov") + "\n");  // the folder listed
  ASSERT_TRUE(rig.line());
  rig.drive.hold(app::DaemonOp::metadata);
  const auto started = std::chrono::steady_clock::now();
  const auto first = rig.host->menu().menuFor(0, {kRoot + "/a.mov"});
  // Not the 30 s the gathering may take behind it.
  EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count(), FinderMenu::kBudget);
  ASSERT_EQ(first.size(), 3u);
  // The listing alone: held bytes not known yet, so no figure to free.
  EXPECT_EQ(first[1], (MenuEntry{"Make Online Only", true, "freeUpSpace"}));
  // The gathering behind it asks the daemon; its answer is what the next ask finds.
  ASSERT_TRUE(rig.drive.waitHeld(1));
  rig.drive.release();
  rig.host->drain();
  const auto second = rig.host->menu().menuFor(0, {kRoot + "/a.mov"});
  ASSERT_EQ(second.size(), 3u);
  EXPECT_EQ(second[1], (MenuEntry{"Make Online Only (4 MB)", true, "freeUpSpace"}));
  // A selection never listed is still waited for.
  rig.drive.put(0, File{4, "Dailies", true, 0, 0});
  rig.drive.put(4, File{5, "c.mov", false, 2'000'000, 0});
  rig.now += FinderSync::kListingFresh;
  const auto dailies = rig.host->menu().menuFor(0, {kRoot + "/Dailies"});
  ASSERT_FALSE(dailies.empty());
  EXPECT_EQ(dailies.front().title, "Online only (2 MB)");
  for (const std::string& e : rig.errors) EXPECT_EQ(e.find("menu:"), std::string::npos) << e;
}

TEST(FinderMenuHost, AtMost256FilesAreAskedAgain) {
  Rig rig;
  rig.drive.put(0, File{2, "Many", true, 0, 0});
  for (uint64_t i = 0; i < 300; i++) rig.drive.put(2, File{10 + i, "f" + std::to_string(i), false, 1000, kResident});
  rig.drive.forget();
  rig.write("menu\t1\t" + uri("Many") + "\n");
  ASSERT_TRUE(rig.items());
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::metadata), 256u);
  EXPECT_TRUE(rig.logged(rig.lines, "menu: more than 256 files selected; later partly cached ones are not counted in "
                                    "the cache line"));
}

TEST(FinderMenuHost, KeepOfflinePinsFileByFileAndEndsInOneNotice) {
  Rig rig;
  rig.drive.setCapabilities(0);  // no readiness questions: the folder is pinned file by file
  rig.drive.put(0, File{2, "a.mov", false, 1'000'000, 0});
  rig.drive.put(0, File{3, "Dailies", true, 0, 0});
  rig.drive.put(3, File{4, "b.mov", false, 2'000'000, kResident});
  rig.drive.put(3, File{5, "c.mov", false, 9'000'000, 0});
  rig.drive.put(3, File{6, "kept.mov", false, 9'000'000, kPinned | kResident});
  rig.drive.setPinReply(5, app::Bytes(8, 0));  // refused, no kind given
  rig.write("activate\tkeepOffline\t" + uri("a.mov") + "\t" + uri("Dailies") + "\tfile://" + kLegacy + "/x.mov\n");
  ASSERT_TRUE(rig.until([&] { return !rig.notices.empty(); }));
  EXPECT_EQ(rig.notices[0].title, "Partly kept offline");
  EXPECT_EQ(rig.notices[0].body, "2 files, 3 MB kept on this device. 1 not kept offline: not enough room");
  auto pins = rig.drive.pins();
  std::sort(pins.begin(), pins.end());
  EXPECT_EQ(pins, (std::vector<std::pair<uint64_t, uint8_t>>{{2, 1}, {4, 1}, {5, 1}}));  // the kept one skipped
  EXPECT_TRUE(rig.logged(rig.errors, "pin refused for c.mov: 0 MB short of room on the disk"));
}

// Refusals for room on the disk: the needed bytes and the room after the margin, when given.
app::Bytes storageRefusal(uint64_t shortfall, std::optional<std::pair<uint64_t, uint64_t>> needFree) {
  app::Bytes out;
  wire::put_u64(out, shortfall);
  wire::put_u8(out, 3);
  if (needFree) {
    wire::put_u64(out, needFree->first);
    wire::put_u64(out, needFree->second);
    wire::put_u64(out, 0);
  }
  return out;
}

TEST(FinderMenuHost, RoomRefusalsSayWhatTheDiskLacks) {
  const struct {
    std::vector<app::Bytes> replies;
    std::string body;
  } cases[] = {
      {{storageRefusal(3u << 20, std::nullopt)}, "1 not kept offline: not enough space on Home"},
      {{storageRefusal(3u << 20, std::pair{4'000'000, 1'000'000}), storageRefusal(1u << 20, std::pair{3'000'000, 500'000})},
       "2 waiting for space: they need 7 MB, and Home has 500 KB free after a safety margin. Free up space from the "
       "PELK DRIVE menu and they download by itself"},
  };
  for (const auto& c : cases) {
    Rig rig;
    std::string ask = "activate\tkeepOffline";
    for (uint64_t i = 0; i < c.replies.size(); ++i) {
      rig.drive.put(0, File{2 + i, "f" + std::to_string(i), false, 5'000'000, 0});
      rig.drive.setPinReply(2 + i, c.replies[i]);
      ask += "\t" + uri("f" + std::to_string(i));
    }
    rig.write(ask + "\n");
    ASSERT_TRUE(rig.until([&] { return !rig.notices.empty(); }));
    EXPECT_EQ(rig.notices[0].title, "Not kept offline");
    EXPECT_EQ(rig.notices[0].body, c.body);
    EXPECT_TRUE(rig.logged(rig.errors, "pin refused for f0: 3 MB short of room on the disk"));
  }
}

TEST(FinderMenuHost, MakeOnlineOnlyAsksFirstAndFreesOnTheYes) {
  Rig rig;
  rig.drive.put(0, File{2, "Report.pdf", false, 2'000'000, kPinned | kResident, 2'000'000, 0});
  app::Bytes freed;
  for (uint64_t f : {uint64_t{2'000'000}, uint64_t{0}, uint64_t{0}, uint64_t{0}, uint64_t{0}}) wire::put_u64(freed, f);
  rig.drive.setPinReply(2, freed);
  rig.write("menu\t1\t" + uri("Report.pdf") + "\n");
  ASSERT_TRUE(rig.items());
  // Two presses: two questions, the second without the figure the menu gave only once.
  rig.write("activate\tfreeUpSpace\t" + uri("Report.pdf") + "\nactivate\tfreeUpSpace\t" + uri("Report.pdf") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.opened.size() == 2; }));
  EXPECT_EQ(rig.opened[0], "pelkdrive://confirm-online-only?token=00000000-0000-4000-8000-000000000001&bytes=2000000"
                           "&name=Report.pdf");
  EXPECT_EQ(rig.opened[1], "pelkdrive://confirm-online-only?token=00000000-0000-4000-8000-000000000002&name=Report.pdf");
  EXPECT_EQ(rig.host->actions().asked().size(), 2u);

  rig.host->confirmed("00000000-0000-4000-8000-000000000009");
  EXPECT_TRUE(rig.logged(rig.errors, "make online only: a yes for a question this extension did not ask (or asked "
                                     "before it restarted); nothing sent"));
  rig.host->confirmed("00000000-0000-4000-8000-000000000001");
  ASSERT_TRUE(rig.until([&] { return !rig.notices.empty(); }));
  EXPECT_EQ(rig.drive.pins(), (std::vector<std::pair<uint64_t, uint8_t>>{{2, 0}}));
  EXPECT_EQ(rig.notices[0].title, "Report.pdf is online only");
  EXPECT_EQ(rig.notices[0].body, "Freed 2 MB on this device; it stays on the drive");
  // The same yes again finds nothing; the other question still waits.
  rig.host->confirmed("00000000-0000-4000-8000-000000000001");
  EXPECT_EQ(rig.host->actions().asked().size(), 1u);
  rig.host->drain();
  EXPECT_EQ(rig.drive.pins().size(), 1u);

  // With the application missing the press ends in a notice, nothing sent.
  rig.opens = false;
  rig.write("activate\tfreeUpSpace\t" + uri("Report.pdf") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 2; }));
  EXPECT_EQ(rig.notices[1].title, "Couldn't make it online only");
  EXPECT_EQ(rig.notices[1].body,
            "PELK DRIVE didn't open to ask first, so nothing was removed. Open PELK DRIVE and try again");
}

// The file manager asks for a menu only when the selection changes, and it is answered from the
// remembered listings when they cover it: a run must make the next menu for what it changed ask
// the drive again, or the menu offers once more what was just done.
TEST(FinderMenuHost, AfterARunTheSameFilesMenuSaysWhatTheRunDid) {
  const struct {
    const char* action;
    File before, after;
    std::string statusAfter;
  } cases[] = {
      {kKeepOffline, File{2, "a.mov", false, 4'000'000, kResident, 4'000'000, 0},
       File{2, "a.mov", false, 4'000'000, kPinned | kResident, 4'000'000, 0}, "Kept offline (4 MB)"},
      {kFreeUpSpace, File{2, "a.mov", false, 4'000'000, kPinned | kResident, 4'000'000, 0},
       File{2, "a.mov", false, 4'000'000, 0, 0, 0}, "Online only (4 MB)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    Rig rig(30.0, true);
    rig.drive.put(0, c.before);
    rig.write("request\t" + uri("a.mov") + "\n");  // the folder listed, so its menus come from memory
    ASSERT_TRUE(rig.line());
    const auto offered = rig.host->menu().menuFor(0, {kRoot + "/a.mov"});
    ASSERT_TRUE(std::any_of(offered.begin(), offered.end(), [&](const MenuEntry& e) { return e.action == c.action; }));
    rig.host->drain();  // the gathering behind that menu remembers its refreshed items

    // The drive changes the file as it answers the run's request.
    rig.drive.hold(app::DaemonOp::pin);
    rig.write(std::string("activate\t") + c.action + "\t" + uri("a.mov") + "\n");
    if (std::string(c.action) == kFreeUpSpace) {
      ASSERT_TRUE(rig.until([&] { return rig.opened.size() == 1; }));
      const size_t from = rig.opened[0].find("token=") + 6;
      rig.host->confirmed(rig.opened[0].substr(from, rig.opened[0].find('&', from) - from));
    }
    ASSERT_TRUE(rig.until([&] { return rig.drive.asked(app::DaemonOp::pin) == 1; }));  // held there
    rig.drive.put(0, c.after);
    rig.drive.release();
    ASSERT_TRUE(rig.until([&] { return !rig.notices.empty(); }));
    rig.host->drain();

    // Same selection, same moment: no new listing is due by the clock.
    const auto next = rig.host->menu().menuFor(0, {kRoot + "/a.mov"});
    ASSERT_FALSE(next.empty());
    EXPECT_EQ(next.front().title, c.statusAfter);
    EXPECT_TRUE(std::none_of(next.begin(), next.end(), [&](const MenuEntry& e) { return e.action == c.action; }));
  }
}

TEST(FinderMenuHost, ALongFreeUpSaysItIsStillAtWorkUnderItsRunsIdentifier) {
  Rig rig;
  rig.drive.put(0, File{2, "a.mov", false, 2'000'000, kPinned | kResident, 2'000'000, 0});
  rig.drive.put(0, File{3, "b.mov", false, 2'000'000, kPinned | kResident, 2'000'000, 0});
  rig.write("activate\tfreeUpSpace\t" + uri("a.mov") + "\t" + uri("b.mov") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.opened.size() == 1; }));
  const std::string token = "00000000-0000-4000-8000-000000000001";
  rig.drive.hold(app::DaemonOp::pin);
  rig.host->confirmed(token);
  ASSERT_TRUE(rig.drive.waitHeld(1));
  // Both files read online only before the daemon answered anything.
  rig.host->drain();
  EXPECT_EQ(rig.host->sync().shown().at(kRoot + "/a.mov"), "cloud");
  EXPECT_EQ(rig.host->sync().shown().at(kRoot + "/b.mov"), "cloud");
  rig.advance(2.9);
  EXPECT_TRUE(rig.notices.empty());
  rig.advance(0.1);
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 1; }));
  // The next still notice is set after the first is posted, from the run's own thread: the clock
  // moves once it is set, or it would fall due after a move that already went past it.
  const Seconds next = rig.now + 10.0;
  ASSERT_TRUE(rig.until([&] {
    return std::any_of(rig.timers.begin(), rig.timers.end(), [&](const auto& t) { return t.first >= next; });
  }));
  rig.advance(10.0);
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 2; }));
  const std::string run = rig.notices[0].identifier;
  for (const Notice& n : rig.notices) {
    EXPECT_EQ(n, (Notice{run, "Still freeing up space",
                         "2 MB freed so far from these 2 items. You'll see the full result when it's done"}));
  }
  EXPECT_TRUE(rig.logged(rig.lines, "free-up: no answer after 3.000000 s; said it is still clearing"));
  rig.drive.release();
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 3; }));
  EXPECT_EQ(rig.notices[2].identifier, run);
  EXPECT_EQ(rig.notices[2].title, "2 items are online only");
  // Done: no still notice after the outcome.
  rig.advance(30.0);
  rig.host->drain();
  QCoreApplication::processEvents();
  EXPECT_EQ(rig.notices.size(), 3u);
}

// The installed application's program cannot be executed: the start is no hand-off, and the
// person is told so, as when no application is installed at all.
TEST(FinderMenuHost, VersionsSaysSoWhenTheApplicationsProgramDoesNotStart) {
  pelk::testing::TempDir copy("no-start");
  const std::string program = copy.join("pelkDrive");
  std::ofstream(program) << "#!/nonexistent/interpreter\n";
  ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
  const InstalledApp installed(program, {}, "");
  Rig rig;
  rig.opener = [&installed](const std::string& url) { return installed.open(url); };
  rig.write("activate\tshowVersions\t" + uri("a.txt") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 1; }));
  EXPECT_EQ(rig.notices[0].title, "Couldn't show versions");
  EXPECT_TRUE(rig.logged(rig.errors, "versions: could not hand a.txt to PELK Drive"));
  EXPECT_FALSE(rig.logged(rig.lines, "versions: asked PELK Drive to show the versions of one file"));
}

TEST(FinderMenuHost, VersionsHandsTheOneFileToTheApplication) {
  Rig rig;
  rig.write("activate\tshowVersions\t" + uri("Reports/q1%20%26%3D%23%25%2B%C3%A9.txt") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.opened.size() == 1; }));
  EXPECT_EQ(rig.opened[0], "pelkdrive://versions?token=00000000-0000-4000-8000-000000000001&drive=drive-jkmnpqrs.sock"
                           "&path=%2FReports%2Fq1%20%26%3D%23%25%2B%C3%A9.txt");
  EXPECT_TRUE(rig.logged(rig.lines, "versions: asked PELK Drive to show the versions of one file"));

  rig.opens = false;
  rig.write("activate\tshowVersions\t" + uri("a.txt") + "\n");
  ASSERT_TRUE(rig.until([&] { return rig.notices.size() == 1; }));
  EXPECT_EQ(rig.notices[0].title, "Couldn't show versions");
  EXPECT_EQ(rig.notices[0].body,
            "PELK DRIVE didn't open. Open PELK DRIVE, then right-click the file there and choose Versions");
  EXPECT_TRUE(rig.logged(rig.errors, "versions: could not hand a.txt to PELK Drive"));

  // Two files, the drive's top, or a file on the shared socket's drive: nothing opened.
  rig.write("activate\tshowVersions\t" + uri("a.txt") + "\t" + uri("b.txt") + "\nactivate\tshowVersions\t" + kRootUri +
            "\nactivate\tshowVersions\tfile://" + kLegacy + "/a.txt\n");
  ASSERT_TRUE(rig.until([&] {
    return std::count(rig.errors.begin(), rig.errors.end(),
                      "versions: the file manager handed over no single file on a drive; nothing opened") == 3;
  }));
  EXPECT_EQ(rig.opened.size(), 2u);
}

}  // namespace
}  // namespace pelk::finder
