// The placement of new drives on the GUI thread over scripted answers of each drive's own socket,
// held when the test wants a request out: what is asked, what each answer leaves placed and says
// in the log, one request per drive however often it is called, and the no-answer line once per
// placement object.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <thread>

#include "app/account/testing/qt_loop.h"
#include "app/models/default_disk.h"
#include "app/models/new_drive_placement.h"
#include "app/spine/daemon/store_wire.h"
#include "app/spine/daemon/testing/held_requester.h"
#include "platform/desktop/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::app::models {
namespace {

using testing::HeldRequester;

const std::string kDrive = "01hzx3q9k7abcdefghjkmnpqrs";
const std::string kOther = "01hzx3q9k7abcdefghjkmnpqrt";
const std::string kSocket = "/group/drive-jkmnpqrs.sock";
const std::string kOtherSocket = "/group/drive-jkmnpqrt.sock";

Bytes movedBody(uint8_t started, const std::string& why, const std::string& action) {
  Bytes body{started};
  appendWireString(why, body);
  appendWireString(action, body);
  return body;
}

struct Placing {
  Placing() { account::testing::guiApp(); }

  pelk::testing::TempDir dir;
  desktop::Defaults defaults{dir.join("defaults.json")};
  std::map<std::string, std::shared_ptr<HeldRequester>> sockets{{kSocket, std::make_shared<HeldRequester>()},
                                                                 {kOtherSocket, std::make_shared<HeldRequester>()}};
  NewDrivePlacement::ClientOn clients = [this](const std::string& socket) -> std::shared_ptr<const DaemonRequesting> {
    auto at = sockets.find(socket);
    return at == sockets.end() ? nullptr : at->second;
  };
  std::optional<NewDrivePlacement> placement{std::in_place, defaults, clients};
  desktop::testing::LogCapture log;

  HeldRequester& drive() { return *sockets.at(kSocket); }
  void answer(HeldRequester::Reply reply) { drive().set(DaemonOp::storeMove, std::move(reply)); }
  size_t asked() { return drive().asked(DaemonOp::storeMove); }
  // Offers the drive as a poll does and waits until its answer, if a request went out, was applied.
  void offer(const std::string& id = kDrive, const std::optional<std::string>& socket = kSocket) {
    placement->placeNewDriveOnDefaultDisk(id, id == kDrive ? "Photos" : "Design", socket);
    EXPECT_TRUE(account::testing::spinUntil([&] { return !placement->inFlight(id); }));
  }
  bool placed(const std::string& id = kDrive) { return !needsDefaultDiskPlacement(id, defaults); }
  // Whether the drive is among those kept as placed.
  bool marked(const std::string& id = kDrive) {
    const desktop::DefaultList list = defaults.listValue(kPlacedDrivesKey).value_or(desktop::DefaultList{});
    return std::find(list.begin(), list.end(), desktop::DefaultScalar(id)) != list.end();
  }
  size_t lines(const std::string& part) { return log.matching(part).size(); }
};

TEST(NewDrivePlacementTest, ADriveNewToThisDeviceIsAskedToMoveToTheDefaultDiskOnItsOwnSocket) {
  Placing p;
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {kOther}, p.defaults));
  p.answer(movedBody(0, "", ""));
  p.offer();
  ASSERT_EQ(p.asked(), 1u);
  EXPECT_EQ(p.drive().bodies(DaemonOp::storeMove)[0], StoreWire::moveRequest(kDrive, "/mnt/Back", false));
  EXPECT_EQ(p.log.matching("pelkDrive[storage] default: Photos is new to this device and moves to the default disk")
                .size(),
            1u);
  EXPECT_TRUE(p.placed());
  // Placed: never asked again, even after the default disk changes.
  ASSERT_TRUE(saveDefaultDisk("/mnt/Other", "Other", {}, p.defaults));
  p.offer();
  EXPECT_EQ(p.asked(), 1u);
  // A drive placed when the disk was saved is not asked at all.
  p.offer(kOther, kOtherSocket);
  EXPECT_EQ(p.sockets.at(kOtherSocket)->asked(DaemonOp::storeMove), 0u);
}

TEST(NewDrivePlacementTest, NothingIsAskedWithoutADefaultDiskOrASocket) {
  struct Case {
    const char* what;
    std::function<void(desktop::Defaults&)> setUp;
    std::optional<std::string> socket;
  };
  const std::vector<Case> cases = {
      {"no default disk saved", [](desktop::Defaults&) {}, kSocket},
      {"a default disk saved with an empty path",
       [](desktop::Defaults& d) { ASSERT_TRUE(d.set(kDefaultDiskKey, std::string())); }, kSocket},
      {"this device's own disk chosen", [](desktop::Defaults& d) { saveDefaultDisk(std::nullopt, "Home", {}, d); },
       kSocket},
      {"no group container", [](desktop::Defaults& d) { saveDefaultDisk("/mnt/Back", "Back", {}, d); }, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Placing p;
    c.setUp(p.defaults);
    p.answer(movedBody(0, "", ""));
    p.offer(kDrive, c.socket);
    EXPECT_EQ(p.asked(), 0u);
    EXPECT_TRUE(p.log.lines().empty());
    EXPECT_FALSE(p.marked());
  }
}

TEST(NewDrivePlacementTest, EachAnswerLeavesTheDrivePlacedOrAskedAgainAndSaysSo) {
  const std::string refused =
      "pelkDrive[storage] error: Photos stays on this device's own disk: the default disk refused it (Back is "
      "read-only.)";
  const std::string noAnswer = "pelkDrive[storage] error: Photos: placing it on the default disk got no answer (";
  struct Case {
    const char* what;
    HeldRequester::Reply reply;
    bool placed;
    std::string line;  // empty: nothing logged
  };
  const std::vector<Case> cases = {
      {"refused for good", movedBody(1, "Back is read-only.", "Choose another disk."), true, refused},
      {"still being set up", movedBody(1, "This drive is still being set up on this Mac.", "Try again in a minute."),
       false, ""},
      {"the daemon's error", Err(DaemonError{DaemonError::daemonError, "unknown opcode"}), false,
       noAnswer + "daemonError(\"unknown opcode\")); asked again on each poll"},
      {"no daemon", Err(DaemonError{DaemonError::notConnected}), false,
       noAnswer + "notConnected); asked again on each poll"},
      {"an answer too short to read", Bytes{0, 0, 3, 'w'}, false,
       noAnswer + "a reply of 4 bytes that does not parse); asked again on each poll"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Placing p;
    ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {}, p.defaults));
    p.answer(c.reply);
    p.offer();
    EXPECT_EQ(p.placed(), c.placed);
    const std::vector<std::string> lines = p.log.lines();
    if (c.line.empty()) {
      EXPECT_TRUE(lines.empty()) << lines[0];
    } else {
      ASSERT_EQ(lines.size(), 1u);
      EXPECT_EQ(lines[0], c.line);
    }
    // The next poll asks again exactly when the drive was left unplaced.
    p.offer();
    EXPECT_EQ(p.asked(), c.placed ? 1u : 2u);
  }
}

TEST(NewDrivePlacementTest, ADriveOfferedWhileItsRequestIsOutIsNotAskedTwice) {
  Placing p;
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {}, p.defaults));
  p.answer(movedBody(1, "This drive is still being set up on this Mac.", ""));
  p.drive().hold();
  p.placement->placeNewDriveOnDefaultDisk(kDrive, "Photos", kSocket);
  ASSERT_TRUE(account::testing::spinUntil([&] { return p.asked() == 1; }));
  p.placement->placeNewDriveOnDefaultDisk(kDrive, "Photos", kSocket);
  p.placement->placeNewDriveOnDefaultDisk(kDrive, "Photos", kSocket);
  EXPECT_TRUE(p.placement->inFlight(kDrive));
  // Another drive is not held up by it.
  p.sockets.at(kOtherSocket)->set(DaemonOp::storeMove, movedBody(0, "", ""));
  p.offer(kOther, kOtherSocket);
  EXPECT_TRUE(p.placed(kOther));
  EXPECT_EQ(p.asked(), 1u);

  p.drive().release();
  ASSERT_TRUE(account::testing::spinUntil([&] { return !p.placement->inFlight(kDrive); }));
  EXPECT_EQ(p.asked(), 1u);
  EXPECT_FALSE(p.placed());
  // The set-up refusal came back: the next poll asks once more, and a start then places it.
  p.answer(movedBody(0, "", ""));
  p.offer();
  EXPECT_EQ(p.asked(), 2u);
  EXPECT_TRUE(p.placed());
}

TEST(NewDrivePlacementTest, TheNoAnswerLineIsLoggedOncePerDrivePerPlacement) {
  Placing p;
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {}, p.defaults));
  p.answer(Err(DaemonError{DaemonError::notConnected}));
  p.sockets.at(kOtherSocket)->set(DaemonOp::storeMove, Err(DaemonError{DaemonError::notConnected}));
  const std::string photos = "Photos: placing it on the default disk got no answer";
  const std::string design = "Design: placing it on the default disk got no answer";
  for (int poll = 0; poll < 3; ++poll) {
    p.offer();
    p.offer(kOther, kOtherSocket);
  }
  EXPECT_EQ(p.asked(), 3u);
  EXPECT_EQ(p.lines(photos), 1u);
  EXPECT_EQ(p.lines(design), 1u);
  // An answer that does not read counts as none: still said only once.
  p.answer(Bytes{});
  p.offer();
  EXPECT_EQ(p.lines(photos), 1u);

  // The program started again: said once more, then no more.
  p.placement.emplace(p.defaults, p.clients);
  p.offer();
  p.offer();
  EXPECT_EQ(p.asked(), 6u);
  EXPECT_EQ(p.lines(photos), 2u);
  EXPECT_FALSE(p.placed());
}

TEST(NewDrivePlacementTest, ARequestStillOutWhenThePlacementGoesIsWaitedForAndDropped) {
  Placing p;
  ASSERT_TRUE(saveDefaultDisk("/mnt/Back", "Back", {}, p.defaults));
  p.answer(movedBody(0, "", ""));
  p.drive().hold();
  p.placement->placeNewDriveOnDefaultDisk(kDrive, "Photos", kSocket);
  ASSERT_TRUE(account::testing::spinUntil([&] { return p.asked() == 1; }));
  // Let go from another thread while the destructor waits on the GUI thread.
  std::thread letGo([&] { p.drive().release(); });
  p.placement.reset();
  letGo.join();
  QCoreApplication::processEvents();
  EXPECT_TRUE(p.log.lines().empty());
  EXPECT_FALSE(p.placed());
}

}  // namespace
}  // namespace pelk::app::models
