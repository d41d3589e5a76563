// The extension's core over a drive the test writes, on a test clock: listings and their cache, the
// badge of each kind of item with its transfer step, saves that settle, folder summaries with the
// folder's own readiness, the 2-second poll, and the gate that keeps one poll waiting behind a
// daemon that does not answer.
#include "extensions/finder/core/finder_sync.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "extensions/finder/core/local_size.h"
#include "extensions/finder/core/work_queue.h"
#include "extensions/finder/testing/scripted_drive.h"
#include "platform/unicode.h"
#include "testing/temp_dir.h"

namespace pelk::finder {
namespace {

using testing::ScriptedDrive;
using File = ScriptedDrive::File;

constexpr uint8_t kPinned = 0x04, kResident = 0x08, kOwed = 0x10, kPinFailed = 0x20, kElsewhere = 0x80;
const std::string kRoot = "/run/pelk/0123456789abcdefghjkmnpqrs";

struct Rig {
  ScriptedDrive drive;
  Seconds now = 1000;
  std::vector<std::pair<std::string, std::string>> set;  // (path, identifier) in the order set
  std::vector<std::pair<Seconds, std::function<void()>>> later;
  std::map<std::string, uint64_t> sizes;  // what the share shows of a file
  bool onDisk = false;                     // sizes read from the files themselves instead
  std::vector<std::string> errors, lines;
  std::vector<std::string> remembered;
  std::vector<std::string> sockets;
  FinderSync sync{{
      [this] { return now; },
      [this](const std::string& id, const std::string& path) { set.emplace_back(path, id); },
      [this](Seconds delay, std::function<void()> work) { later.emplace_back(now + delay, std::move(work)); },
      [this](const std::string& path) -> std::optional<uint64_t> {
        if (onDisk) return localFileSize(path);
        auto at = sizes.find(path);
        return at == sizes.end() ? std::nullopt : std::optional<uint64_t>(at->second);
      },
      [this](const std::string& socket, Seconds) {
        sockets.push_back(socket);
        return std::shared_ptr<const app::DaemonRequesting>(&drive, [](const app::DaemonRequesting*) {});
      },
      [this](const std::string&) -> std::optional<app::Freeing> {
        app::Bytes reply = drive.request(app::DaemonOp::freeing, {}).value_or(app::Bytes{});
        return app::decodeFreeing(reply);
      },
      [this](const std::string& folder) -> std::optional<std::string> {
        remembered.push_back(folder);
        return std::nullopt;
      },
      [this](bool error, const std::string& line) { (error ? errors : lines).push_back(line); },
  }};

  Rig() { sync.applyMounts({{kRoot, {}, "drive-jkmnpqrs.sock", false}}, "/run/group"); }

  // Moves the clock and runs the settling passes that fall due, in order.
  void advance(Seconds by) {
    const Seconds until = now + by;
    for (;;) {
      auto due = std::min_element(later.begin(), later.end(), [](auto& a, auto& b) { return a.first < b.first; });
      if (due == later.end() || due->first > until) break;
      now = due->first;
      auto work = std::move(due->second);
      later.erase(due);
      work();
    }
    now = until;
  }
  std::optional<std::string> lastSet(const std::string& path) const {
    for (auto it = set.rbegin(); it != set.rend(); ++it)
      if (it->first == path) return it->second;
    return std::nullopt;
  }
  size_t timesSet(const std::string& path) const {
    return std::count_if(set.begin(), set.end(), [&](auto& s) { return s.first == path; });
  }
};

std::string at(const std::string& name) { return kRoot + "/" + name; }

TEST(FinderSync, AFilesBadgeAndItsTransferStep) {
  struct Case {
    const char* what;
    File file;
    const char* identifier;
  };
  const std::vector<Case> cases = {
      {"online only", {2, "a", false, 1000, 0}, "cloud"},
      {"on this device", {2, "a", false, 1000, kResident}, "cached"},
      {"kept offline", {2, "a", false, 1000, kPinned | kResident}, "pinned"},
      {"failed", {2, "a", false, 1000, kPinned | kPinFailed}, "failed"},
      {"downloading a quarter", {2, "a", false, 1000, kPinned, 250, std::nullopt}, "downloading-2"},
      {"downloading nearly all", {2, "a", false, 1000, kPinned, 999, std::nullopt}, "downloading-9"},
      {"downloading, no local figure", {2, "a", false, 1000, kPinned}, "downloading"},
      {"downloading an empty file", {2, "a", false, 0, kPinned, 0, std::nullopt}, "downloading"},
      {"uploading all still owed", {2, "a", false, 1000, kOwed, 1000, 1000}, "uploading-0"},
      {"uploading nothing owed", {2, "a", false, 1000, kOwed, 1000, 0}, "uploading-9"},
      {"uploading, no owed figure", {2, "a", false, 1000, kOwed}, "uploading"},
      {"another device, all owed", {2, "a", false, 1000, kElsewhere | kOwed, 0, 1000}, "remoteUpload-0"},
      {"another device, none owed", {2, "a", false, 1000, kElsewhere, 0, 0}, "remoteUpload-9"},
      {"another device, no figure", {2, "a", false, 1000, kElsewhere}, "remoteUpload"},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.drive.put(0, c.file);
    rig.sync.badgeRequest(at("a"));
    EXPECT_EQ(rig.lastSet(at("a")), c.identifier) << c.what;
    // A transfer's step comes from a metadata request; other badges need none.
    const std::string id = c.identifier;
    const bool transfer =
        id.starts_with("downloading") || id.starts_with("uploading") || id.starts_with("remoteUpload");
    EXPECT_EQ(rig.drive.asked(app::DaemonOp::metadata), transfer ? 1u : 0u) << c.what;
  }
}

TEST(FinderSync, ASaveStillLandingIsUploadingFromItsFirstByte) {
  // Handed as a local path or as the share's address, the file's bytes are looked at locally.
  const std::string address = "smb://127.0.0.1:14459/Work";
  for (const std::string& top : {kRoot, address}) {
    Rig rig;
    rig.sync.applyMounts({{kRoot, {address}, "drive-jkmnpqrs.sock", false}}, "/run/group");
    rig.drive.put(0, {2, "save.mov", false, 0, 0});
    rig.sizes[at("save.mov")] = 4096;
    rig.sync.badgeRequest(top + "/save.mov");
    EXPECT_EQ(rig.lastSet(top + "/save.mov"), "uploading-0") << top;
    EXPECT_TRUE(rig.sync.pending().empty()) << top;
  }
}

TEST(FinderSync, ASaveWhoseNameWasSavedDecomposedIsUploadingFromItsFirstByte) {
  // The file manager hands the name as the share spells it; the extension holds it composed.
  const std::vector<std::string> names = {"Caf\xC3\xA9.mov", "Cafe\xCC\x81.mov", "R\xC3\xA9sume\xCC\x81.mov"};
  for (const std::string& name : names) {
    pelk::testing::TempDir share("finder-share");
    share.write(name, std::string(4096, 'x'));
    Rig rig;
    rig.onDisk = true;
    rig.sync.applyMounts({{share.path(), {}, "drive-jkmnpqrs.sock", false}}, "/run/group");
    rig.drive.put(0, {2, name, false, 0, 0});
    rig.sync.badgeRequest(share.join(name));
    EXPECT_EQ(rig.lastSet(platform::to_nfc(share.join(name))), "uploading-0") << name;
    EXPECT_TRUE(rig.sync.pending().empty()) << name;
  }
}

TEST(FinderSync, AnEmptyNewFileWaitsUpToFiveSecondsForBytes) {
  Rig rig;
  rig.drive.put(0, {2, "new.txt", false, 0, 0});
  rig.sync.badgeRequest(at("new.txt"));
  EXPECT_FALSE(rig.lastSet(at("new.txt")));
  EXPECT_TRUE(rig.sync.pending().contains(at("new.txt")));
  rig.drive.forget();
  rig.advance(4.9);
  EXPECT_FALSE(rig.lastSet(at("new.txt")));
  // Looked at again every quarter second, each look a fresh listing.
  EXPECT_GE(rig.drive.asked(app::DaemonOp::list), 19u);
  rig.advance(0.25);
  EXPECT_EQ(rig.lastSet(at("new.txt")), "cloud");
  // The folders above get their summaries again, but not the drive's top, which has no record:
  // nothing waits, nothing is scheduled and nothing is logged as lying on no drive.
  EXPECT_TRUE(rig.sync.pending().empty());
  EXPECT_TRUE(rig.later.empty());
  EXPECT_TRUE(rig.errors.empty()) << rig.errors.front();

  // One that gets its bytes meanwhile is badged at the next pass.
  Rig early;
  early.drive.put(0, {2, "new.txt", false, 0, 0});
  early.sync.badgeRequest(at("new.txt"));
  early.advance(1);
  early.drive.put(0, {2, "new.txt", false, 10, kResident});
  early.advance(0.25);
  EXPECT_EQ(early.lastSet(at("new.txt")), "cached");
  EXPECT_EQ(early.lines.front(), "badges settled for 1 new file(s)");
}

TEST(FinderSync, TheDrivesRootIsGivenUpWithoutABadge) {
  Rig rig;
  rig.sync.badgeRequest(kRoot);
  EXPECT_TRUE(rig.sync.pending().contains(kRoot));
  rig.advance(5.25);
  EXPECT_TRUE(rig.sync.pending().empty());
  EXPECT_FALSE(rig.lastSet(kRoot));
  ASSERT_FALSE(rig.errors.empty());
  EXPECT_EQ(rig.errors.front(), "list /run/pelk: on no mounted drive, so it gets no badges and no menu");
}

TEST(FinderSync, FolderSummaries) {
  struct Case {
    const char* what;
    std::vector<File> files;
    std::optional<app::Bytes> readiness;
    const char* identifier;
    bool unverified;
  };
  const File kept{3, "k", false, 10, kPinned | kResident};
  const File kept2{4, "k2", false, 10, kPinned | kResident};
  const std::vector<Case> cases = {
      {"all kept, complete after a pass",
       {kept, kept2},
       testing::readinessReply(2, 2, 0, 0, 0, 0x01, 3, 1500),
       "pinned",
       false},
      {"all kept, readiness unknown", {kept, kept2}, std::nullopt, "cached", true},
      {"all kept, never checked",
       {kept, kept2},
       testing::readinessReply(2, 2, 0, 0, 0, 0x01, 0, ~0ull),
       "cached",
       true},
      {"all kept, cannot verify", {kept, kept2}, testing::readinessReply(2, 2, 0, 0, 0, 0x03, 3, 1500), "cached", true},
      {"all kept, damaged", {kept, kept2}, testing::readinessReply(2, 1, 0, 0, 1, 0x00, 3, 1500), "failed", false},
      {"one uploading", {kept, {4, "u", false, 10, kOwed}}, std::nullopt, "uploading", false},
      {"one from another device", {kept, {4, "r", false, 10, kElsewhere}}, std::nullopt, "cloud", false},
      {"kept and on this device", {kept, {4, "c", false, 10, kResident}}, std::nullopt, "cached", false},
      {"downloading, all pinned and complete",
       {kept, {4, "d", false, 10, kPinned}},
       testing::readinessReply(2, 2, 0, 0, 0, 0x01, 3, 1500),
       "pinned",
       false},
      {"empty", {}, std::nullopt, "", false},
  };
  for (const Case& c : cases) {
    Rig rig;
    rig.drive.put(0, {2, "F", true});
    for (const File& f : c.files) rig.drive.put(2, f);
    rig.drive.setReadiness(c.readiness);
    rig.sync.badgeRequest(at("F"));
    EXPECT_EQ(rig.lastSet(at("F")), c.identifier) << c.what;
    EXPECT_EQ(rig.sync.unverified().contains(at("F")), c.unverified) << c.what;
  }
}

TEST(FinderSync, AFileBeingFreedCountsInItsFolderAsItShows) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(2, {3, "a", false, 10, kResident});
  rig.drive.put(2, {4, "b", false, 10, kResident});
  rig.sync.badgeRequest(at("F/a"));
  rig.sync.freeUpUnanswered({at("F/a")});
  // The daemon already lists both online only; only the one not being freed counts so.
  rig.drive.put(2, {3, "a", false, 10, 0});
  rig.drive.put(2, {4, "b", false, 10, 0});
  rig.now += 5;
  rig.sync.badgeRequest(at("F"));
  EXPECT_EQ(rig.lastSet(at("F")), "cloud");
  rig.drive.put(2, {4, "b", false, 10, kResident});
  rig.now += 5;
  rig.sync.badgeRequest(at("F"));
  EXPECT_EQ(rig.lastSet(at("F")), "cached");  // a's frozen "cached" with b's
}

TEST(FinderSync, EveryRequestIsAnsweredButSettlingSetsOnlyAChange) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 10, kResident});
  rig.sync.badgeRequest(at("a"));
  rig.sync.badgeRequest(at("a"));
  EXPECT_EQ(rig.timesSet(at("a")), 2u);
  // An empty file given up after its 5 s, then asked about again: the second settling finds the
  // same identifier and leaves the file manager alone.
  rig.drive.put(0, {3, "e", false, 0, 0});
  rig.sync.badgeRequest(at("e"));
  rig.advance(5.25);
  ASSERT_EQ(rig.lastSet(at("e")), "cloud");
  rig.sync.badgeRequest(at("e"));
  rig.advance(5.25);
  EXPECT_TRUE(rig.sync.pending().empty());
  EXPECT_EQ(rig.timesSet(at("e")), 1u);
}

TEST(FinderSync, ReadinessIsAskedOnlyOfADaemonThatServesIt) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(2, {3, "k", false, 10, kPinned | kResident});
  rig.drive.setCapabilities(0x0000013FFFFFFFEF & ~uint64_t{0x200000});
  rig.sync.badgeRequest(at("F"));
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::readiness), 0u);
  EXPECT_EQ(rig.lastSet(at("F")), "cached");
  EXPECT_TRUE(rig.errors.empty());

  // A reply one byte short of the figures is reported with its length.
  Rig shortRig;
  shortRig.drive.put(0, {2, "F", true});
  shortRig.drive.put(2, {3, "k", false, 10, kPinned | kResident});
  app::Bytes cut = testing::readinessReply(1, 1, 0, 0, 0, 1, 3, 1500);
  cut.resize(64);
  shortRig.drive.setReadiness(cut);
  shortRig.sync.badgeRequest(at("F"));
  EXPECT_EQ(shortRig.errors,
            std::vector<std::string>{"readiness for F: 64 bytes did not decode; badging from flags alone"});
  EXPECT_EQ(shortRig.lastSet(at("F")), "cached");
}

TEST(FinderSync, TheFilesBelowASelection) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(0, {5, "E", true});
  rig.drive.put(2, {3, "a", false, 1});
  rig.drive.put(2, {4, "G", true});
  rig.drive.put(4, {6, "b", false, 1});
  auto names = [&](const std::vector<std::string>& paths) {
    std::vector<std::string> out;
    for (auto& [path, item] : rig.sync.filesBelow(paths)) out.push_back(path);
    return out;
  };
  EXPECT_TRUE(names({kRoot}).empty());
  EXPECT_TRUE(names({at("E")}).empty());
  EXPECT_EQ(names({at("F")}), (std::vector<std::string>{at("F/a"), at("F/G/b")}));  // depth first, last pushed first
  // A file selected with its folder is counted twice.
  EXPECT_EQ(names({at("F/a"), at("F")}).size(), 3u);
  EXPECT_TRUE(names({"/elsewhere/x"}).empty());
}

TEST(FinderSync, WhatARunChangedIsForgottenFromBothListings) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(0, {3, "Fa", true});  // a sibling whose name starts like the folder's
  rig.drive.put(2, {4, "G", true});
  rig.drive.put(4, {5, "b", false, 1});
  rig.drive.put(3, {6, "c", false, 1});
  ASSERT_EQ(rig.sync.filesBelow({at("F"), at("Fa")}).size(), 2u);  // every folder listed and remembered
  auto folders = [](const std::map<std::string, Listing>& listings) {
    std::vector<std::string> out;
    for (const auto& [folder, listing] : listings) out.push_back(folder);
    return out;
  };
  const struct {
    std::vector<std::string> changed;
    std::vector<std::string> kept;
  } cases[] = {
      // A folder: its parent, itself and every folder below it.
      {{at("F")}, {at("Fa")}},
      // A file: only the folder holding it.
      {{at("F/G/b")}, {kRoot, at("F"), at("Fa")}},
      {{}, {kRoot, at("F"), at("F/G"), at("Fa")}},
  };
  for (const auto& c : cases) {
    rig.now += FinderSync::kListingFresh;
    rig.sync.filesBelow({at("F"), at("Fa")});
    rig.sync.forgetChanged(c.changed);
    EXPECT_EQ(folders(rig.sync.listings()), c.kept);
    EXPECT_EQ(folders(rig.sync.remembered()), c.kept);
  }
}

TEST(FinderSync, ListingsAreReusedForThreeSeconds) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 1});
  rig.drive.put(0, {3, "a", false, 2});  // the same name twice: the first in the daemon's order wins
  ASSERT_TRUE(rig.sync.listFolder(kRoot));
  rig.now += 2.9;
  auto again = rig.sync.listFolder(kRoot);
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 1u);
  EXPECT_EQ(again->at("a").identifier, "2");
  rig.now += 0.1;
  rig.sync.listFolder(kRoot);
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 2u);

  // A failure caches nothing and keeps the older listing.
  rig.drive.failListing(true);
  rig.now += 3;
  EXPECT_FALSE(rig.sync.listFolder(kRoot));
  EXPECT_EQ(rig.errors.back(), "list " + kRoot + ": daemon did not answer on that drive's socket");
  EXPECT_TRUE(rig.sync.listings().contains(kRoot));
  EXPECT_FALSE(rig.sync.itemFor(at("a")));
  EXPECT_FALSE(rig.sync.itemFor(kRoot));
}

TEST(FinderSync, ABurstOfRequestsForOneFolderCostsOneListing) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  for (uint64_t i = 0; i < 500; ++i) rig.drive.put(2, {10 + i, "f" + std::to_string(i), false, 10, kResident});
  for (uint64_t i = 0; i < 500; ++i) rig.sync.badgeRequest(at("F/f" + std::to_string(i)));
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 2u);  // the folder, and once its parent to find its id
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::metadata), 0u);
  EXPECT_EQ(rig.set.size(), 500u);
  EXPECT_TRUE(std::all_of(rig.set.begin(), rig.set.end(), [](auto& s) { return s.second == "cached"; }));
}

TEST(FinderSync, NamesCompareInTheirComposedForm) {
  Rig rig;
  rig.drive.put(0, {2, "Caf\xC3\xA9", false, 1, kResident});
  rig.sync.badgeRequest(at("Cafe\xCC\x81"));
  EXPECT_EQ(rig.lastSet(at("Caf\xC3\xA9")), "cached");
}

TEST(FinderSync, TheSeventeenthFolderEvictsTheOldest) {
  Rig rig;
  for (int i = 0; i < 17; ++i) {
    rig.sync.touchActive(at("f" + std::to_string(i)));
    rig.now += 1;
  }
  EXPECT_EQ(rig.sync.active().size(), 16u);
  EXPECT_FALSE(rig.sync.active().contains(at("f0")));
  EXPECT_TRUE(rig.sync.active().contains(at("f16")));
}

TEST(FinderSync, NewMountsEmptyEverythingButWhatIsObservedAndUnverified) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(0, {7, "new.txt", false, 0});
  rig.drive.put(2, {3, "k", false, 10, kPinned | kResident});
  rig.sync.beginObserving(kRoot);
  rig.sync.beginObserving(at("F"));
  rig.sync.badgeRequest(at("F"));
  rig.sync.badgeRequest(at("new.txt"));
  rig.sync.pollBadges();
  rig.sync.freeUpUnanswered({at("F/k")});
  ASSERT_TRUE(rig.sync.unverified().contains(at("F")));
  ASSERT_FALSE(rig.sync.listings().empty() || rig.sync.shown().empty() || rig.sync.pending().empty() ||
               rig.sync.polledNames().empty() || rig.sync.active().empty());
  // The drive's root is observed but only the folder inside is a recent place.
  EXPECT_EQ(rig.remembered, std::vector<std::string>{at("F")});

  rig.sync.applyMounts({}, "/run/group");
  EXPECT_TRUE(rig.sync.listings().empty() && rig.sync.shown().empty() && rig.sync.pending().empty() &&
              rig.sync.polledNames().empty() && rig.sync.active().empty() && rig.sync.freeingNow().empty());
  EXPECT_EQ(rig.sync.observed(), (std::set<std::string>{kRoot, at("F")}));
  EXPECT_TRUE(rig.sync.unverified().contains(at("F")));
  EXPECT_FALSE(rig.sync.mountFor(at("F")));
  // With no socket folder the table stays empty whatever was mounted.
  rig.sync.applyMounts({{kRoot, {}, "drive-jkmnpqrs.sock", false}}, std::nullopt);
  EXPECT_FALSE(rig.sync.mountFor(at("F")));
}

TEST(FinderSync, TheLongestTopWins) {
  Rig rig;
  rig.sync.applyMounts({{"/v/aaa", {"smb://127.0.0.1:14459/aaa"}, "drive-outer.sock", false},
                        {"/v/aaa/in", {}, "drive-inner.sock", false}},
                       "/g");
  struct Case {
    const char* path;
    std::optional<std::string> socket;
  };
  const std::vector<Case> cases = {{"/v/aaa/in/x", "/g/drive-inner.sock"},
                                   {"/v/aaa/in", "/g/drive-inner.sock"},
                                   {"/v/aaa/x", "/g/drive-outer.sock"},
                                   {"/v/aaab", std::nullopt},
                                   {"/v/aaab/x", std::nullopt},
                                   {"smb://127.0.0.1:14459/aaa/x", "/g/drive-outer.sock"},
                                   {"/v", std::nullopt}};
  for (const Case& c : cases) {
    auto found = rig.sync.mountFor(c.path);
    EXPECT_EQ(found ? std::optional<std::string>(found->socketPath) : std::nullopt, c.socket) << c.path;
  }
}

// --- The poll ---

TEST(FinderSync, WithNoDriveThePollForgetsAndListsNothing) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 1, kResident});
  rig.sync.badgeRequest(at("a"));
  rig.sync.applyMounts({}, "/run/group");
  rig.sync.touchActive(at("F"));
  rig.drive.forget();
  rig.sync.pollBadges();
  EXPECT_TRUE(rig.sync.active().empty());
  EXPECT_TRUE(rig.sync.shown().empty());
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 0u);
}

TEST(FinderSync, ThePollBadgesFilesAddedBetweenPolls) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 1, kResident});
  rig.sync.beginObserving(kRoot);
  rig.drive.put(0, {3, "before", false, 1, kResident});  // added before the folder's first poll
  rig.sync.pollBadges();
  EXPECT_FALSE(rig.lastSet(at("before")));  // never asked for, and not new to the poll
  rig.drive.put(0, {4, "between", false, 5, kPinned | kResident});
  rig.drive.put(0, {5, "empty", false, 0});
  rig.now += 2;
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("between")), "pinned");
  EXPECT_FALSE(rig.lastSet(at("before")));
  EXPECT_TRUE(rig.sync.pending().contains(at("empty")));  // settling owns it
  EXPECT_EQ(rig.lines.back(), "badges changed for 1 file(s)");
}

TEST(FinderSync, ThePollFollowsATransfer) {
  Rig rig;
  rig.drive.put(0, {2, "d", false, 1000, kPinned, 300, std::nullopt});
  rig.drive.put(0, {3, "c", false, 10, kResident});
  rig.sync.badgeRequest(at("d"));
  rig.sync.badgeRequest(at("c"));
  ASSERT_EQ(rig.lastSet(at("d")), "downloading-3");
  rig.now += 100;  // out of the active window: only the transfer keeps the folder polled
  rig.drive.put(0, {2, "d", false, 1000, kPinned, 800, std::nullopt});
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("d")), "downloading-8");
  EXPECT_EQ(rig.timesSet(at("c")), 1u);  // unchanged, not set again
  rig.drive.put(0, {2, "d", false, 1000, kPinned | kResident, 1000, std::nullopt});
  rig.now += 2;
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("d")), "pinned");
  rig.drive.forget();
  rig.now += 2;
  rig.sync.pollBadges();  // the transfer ended: the folder is no longer polled
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 0u);
}

TEST(FinderSync, UnansweredFreeUpsWaitForTheDaemonToStopFreeing) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 10, kResident});
  rig.sync.beginObserving(kRoot);
  rig.sync.badgeRequest(at("a"));
  rig.sync.freeUpUnanswered({at("a")});
  rig.drive.put(0, {2, "a", false, 10, 0});
  rig.drive.setFreeing(true);
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("a")), "cached");  // frozen while the daemon frees
  EXPECT_TRUE(rig.sync.freeingNow().contains(at("a")));
  rig.drive.setFreeing(false);
  rig.now += 2;
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("a")), "cloud");
  EXPECT_TRUE(rig.sync.freeingNow().empty());
  const std::string line =
      "free-up: 1 item(s) whose press got no answer are no longer being freed; badging what the drive says";
  EXPECT_EQ(std::count(rig.lines.begin(), rig.lines.end(), line), 1);
  rig.sync.pollBadges();
  EXPECT_EQ(std::count(rig.lines.begin(), rig.lines.end(), line), 1);

  // A daemon that cannot say counts as done freeing.
  Rig silent;
  silent.drive.put(0, {2, "a", false, 10, kResident});
  silent.sync.badgeRequest(at("a"));
  silent.sync.freeUpUnanswered({at("a")});
  silent.drive.setFreeing(std::nullopt);
  silent.sync.pollBadges();
  EXPECT_TRUE(silent.sync.freeingNow().empty());
}

TEST(FinderSync, UnverifiedFoldersAreCheckedWhenTheirParentIsPolled) {
  Rig rig;
  rig.drive.put(0, {2, "F", true});
  rig.drive.put(2, {3, "k", false, 10, kPinned | kResident});
  rig.sync.badgeRequest(at("F"));
  ASSERT_TRUE(rig.sync.unverified().contains(at("F")));
  rig.now += 100;  // the root's folder is no longer polled
  rig.drive.setReadiness(testing::readinessReply(1, 1, 0, 0, 0, 0x01, 3, 1500));
  rig.sync.pollBadges();
  EXPECT_TRUE(rig.sync.unverified().contains(at("F")));
  EXPECT_EQ(rig.lastSet(at("F")), "cached");
  rig.sync.beginObserving(kRoot);
  rig.sync.pollBadges();
  EXPECT_EQ(rig.lastSet(at("F")), "pinned");
  EXPECT_FALSE(rig.sync.unverified().contains(at("F")));

  Rig gone;
  gone.drive.put(0, {2, "F", true});
  gone.drive.put(2, {3, "k", false, 10, kPinned | kResident});
  gone.sync.badgeRequest(at("F"));
  gone.drive.remove(0, 2);
  gone.sync.beginObserving(kRoot);
  gone.sync.pollBadges();
  EXPECT_FALSE(gone.sync.unverified().contains(at("F")));
}

TEST(FinderSync, AHungDaemonLeavesOnePollWaiting) {
  Rig rig;
  rig.drive.put(0, {2, "a", false, 1, kResident});
  rig.sync.beginObserving(kRoot);
  WorkQueue queue;
  PollGate gate;
  auto tick = [&] {
    if (gate.claim())
      queue.post([&] {
        gate.started();
        rig.sync.pollBadges();
      });
  };
  rig.drive.hold();
  tick();
  ASSERT_TRUE(rig.drive.waitHeld(1));  // the first poll hangs on its listing
  for (int i = 0; i < 15; ++i) tick();  // thirty seconds of ticks
  EXPECT_EQ(queue.waiting(), 1u);
  // A badge request still gets in behind the one waiting poll.
  queue.post([&] { rig.sync.badgeRequest(at("a")); });
  EXPECT_EQ(queue.waiting(), 2u);
  rig.drive.release();
  queue.drain();
  EXPECT_EQ(rig.drive.asked(app::DaemonOp::list), 2u);  // two polls, the badge reusing the second's listing
  EXPECT_EQ(rig.lastSet(at("a")), "cached");
}

}  // namespace
}  // namespace pelk::finder
