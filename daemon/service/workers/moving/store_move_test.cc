#include "daemon/service/workers/moving/store_move.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/storage.h"
#include "daemon/service/workers/moving/progress.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::service::moving {
namespace {

using pelk::testing::BodyOf;
using pelk::testing::ServedDrive;

const stores::volume::Named kFast{std::string(32, 'a'), "Fast"};
const stores::volume::Named kOther{std::string(32, 'b'), "Other"};

// A destination check that knows two disks by their mount points and says nothing of the others.
Result<Judged, std::string> two_disks(const Destination& to) {
  if (to.path == "/media/Fast") return Judged{kFast};
  if (to.path == "/media/Other") return Judged{kOther};
  return Err(std::string("no such test disk: " + to.path));
}

struct Moved {
  uint8_t started = 0;
  std::string why;
  std::string action;
};

class StoreMoveTest : public ::testing::Test {
 protected:
  wire::OpResult ask(const std::string& destination, uint8_t mode = 0, const DestinationCheck& check = two_disks,
                     std::chrono::nanoseconds bound = kDestinationBound) {
    body_ = BodyOf{}.text(d.drive().id).text(destination).u8(mode);
    wire::Request r;
    r.op = 53;
    r.body = body_;
    return store_move(d.fleet(), r, check, bound);
  }
  static Moved moved_of(const wire::OpResult& r) {
    EXPECT_TRUE(r.ok()) << ServedDrive::error_of(r);
    Moved m;
    if (!r.ok()) return m;
    wire::Body in(*r);
    m.started = in.u8().value();
    m.why = std::string(in.str().value());
    m.action = std::string(in.str().value());
    EXPECT_EQ(in.left(), 0u);
    return m;
  }
  stores::Storage storage() { return stores::Storage::read(d.drive().root).value(); }

  ServedDrive d;
  wire::Bytes body_;
};

TEST_F(StoreMoveTest, RequestsThatAreNotMovesAreRefusedBeforeAnyDiskIsChecked) {
  auto unchecked = [](const Destination&) -> Result<Judged, std::string> {
    ADD_FAILURE() << "a disk was checked for a request that is refused";
    return Judged{kFast};
  };
  const std::string later = "Using offline files another Mac left on a disk isn't available yet.";
  for (uint8_t mode : {1, 3, 255}) {
    Moved m = moved_of(ask("/media/Fast", mode, unchecked));
    EXPECT_EQ(std::tie(m.started, m.why, m.action), std::make_tuple(uint8_t{1}, later, std::string())) << int(mode);
  }
  d.drive().converging.store(true);
  Moved setting_up = moved_of(ask("/media/Fast", 0, unchecked));
  EXPECT_EQ(setting_up.why, "This drive is still being set up on this Mac.");
  EXPECT_EQ(setting_up.action, "Try again in a minute.");
  d.drive().converging.store(false);

  wire::Request r;
  r.op = 53;
  body_ = BodyOf{}.text("elsewhere").text("/media/Fast").u8(0);
  r.body = body_;
  EXPECT_EQ(ServedDrive::error_of(store_move(d.fleet(), r, unchecked)),
            "no drive open on this Mac has that id, so its storage cannot be moved");
  body_ = BodyOf{}.text(d.drive().id).text("/media/Fast");  // no mode
  r.body = body_;
  EXPECT_NE(ServedDrive::error_of(store_move(d.fleet(), r, unchecked)), "(success)");
  EXPECT_EQ(storage(), stores::Storage{});
}

TEST_F(StoreMoveTest, AMoveIsRecordedOnceAndAThirdDiskWaitsForItToFinish) {
  Moved started = moved_of(ask("/media/Fast"));
  EXPECT_EQ(started.started, 0) << started.why;
  const stores::Storage moving = storage();
  EXPECT_EQ(moving.home, kFast);
  EXPECT_TRUE(moving.previous_is_mac());
  EXPECT_EQ(d.log.count(d.drive().label + ": this drive's offline files are moving to another disk"), 1u) << d.log.text();

  // The disk that already holds the files: nothing to do, nothing written or said.
  Moved again = moved_of(ask("/media/Fast"));
  EXPECT_EQ(std::tie(again.started, again.why), std::make_tuple(uint8_t{0}, std::string()));
  EXPECT_EQ(storage(), moving);

  Moved third = moved_of(ask("/media/Other"));
  EXPECT_EQ(third.started, 1);
  EXPECT_EQ(third.why, "This drive's offline files are still moving.");
  EXPECT_EQ(third.action, "Let that finish, or move them back where they came from.");
  EXPECT_EQ(storage(), moving);
  EXPECT_EQ(d.log.count("this drive's offline files are moving to"), 1u) << d.log.text();

  // Turning back toward this Mac: done starts again, the total is what had been moved so far.
  {
    std::lock_guard<std::mutex> lock(d.drive().cache->mu);
    d.drive().cache->resident = 9000;
  }
  with_progress(d.drive().id, [](Progress& p) { p.done = 500; });
  EXPECT_EQ(moved_of(ask("")).started, 0);
  EXPECT_FALSE(storage().home.has_value());
  Progress back;
  with_progress(d.drive().id, [&](Progress& p) { back = p; });
  EXPECT_EQ(std::tie(back.state, back.done, back.total), std::make_tuple(kNothingReported, uint64_t{0}, uint64_t{500}));
  EXPECT_EQ(d.log.count(d.drive().label + ": this drive's offline files are moving to this Mac"), 1u) << d.log.text();
}

TEST_F(StoreMoveTest, TheDestinationsCheckDecidesWhetherAnythingIsWritten) {
  auto refusing = [](const Destination&) -> Result<Judged, std::string> {
    return Judged{Refusal{"Fast is formatted for another kind of computer.", "Pick another disk."}};
  };
  Moved refused = moved_of(ask("/media/Fast", 0, refusing));
  EXPECT_EQ(std::tie(refused.started, refused.why, refused.action),
            std::make_tuple(uint8_t{1}, std::string("Fast is formatted for another kind of computer."),
                            std::string("Pick another disk.")));

  EXPECT_EQ(ServedDrive::error_of(ask("/media/Odd")),
            "this disk could not be prepared for the drive's offline files: no such test disk: /media/Odd");

  // A disk that hangs: answered at the bound, once the check is running; the check finishes later
  // on its own and its answer is dropped.
  struct Gate {
    std::mutex mu;
    std::condition_variable opened_cv;
    bool opened = false;
  };
  auto gate = std::make_shared<Gate>();
  // The check may still be finishing on its own thread as the test program exits, so it answers
  // from its own copy rather than from a global that exit destroys.
  auto hanging = [gate, fast = kFast](const Destination&) -> Result<Judged, std::string> {
    std::unique_lock<std::mutex> lock(gate->mu);
    gate->opened_cv.wait(lock, [&] { return gate->opened; });
    return Judged{fast};
  };
  Moved hung = moved_of(ask("/media/Slow", 0, hanging, std::chrono::seconds(0)));
  EXPECT_EQ(hung.why, "Slow isn't answering.");
  EXPECT_EQ(hung.action, "Run a file-system check on it, or pick another disk.");
  EXPECT_EQ(d.log.count("a storage move's check did not finish in 0 s; it is answered as a disk that is not answering"),
            1u)
      << d.log.text();
  {
    std::lock_guard<std::mutex> lock(gate->mu);
    gate->opened = true;
    gate->opened_cv.notify_all();
  }
  EXPECT_EQ(storage(), stores::Storage{});
}

// Absent, or its mount point left behind as a folder on the disk below once it was unmounted: a move
// there would carry the drive's files onto that disk and say it went to Backup.
TEST_F(StoreMoveTest, ADestinationNoDiskHoldsIsNotConnected) {
  pelk::testing::TempDir disks;
  auto left = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, disks.path(), "Backup", 8 << 20);
  left.unmount();
  for (const std::string& gone : {d.drive().root + "/no/such/Backup", left.path()}) {
    Moved m = moved_of(d.ask(53, BodyOf{}.text(d.drive().id).text(gone).u8(0)));
    EXPECT_EQ(std::tie(m.started, m.why, m.action),
              std::make_tuple(uint8_t{1}, std::string("Backup isn't connected."),
                              std::string("Plug it in, or pick another disk.")))
        << gone;
    EXPECT_EQ(storage(), stores::Storage{}) << gone;
  }
  EXPECT_TRUE(std::filesystem::is_empty(left.path())) << "nothing was written into the folder left behind";
}

}  // namespace
}  // namespace pelk::service::moving
