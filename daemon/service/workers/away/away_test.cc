#include <atomic>
#include <condition_variable>
#include <fstream>
#include <future>
#include <filesystem>
#include <mutex>

#include <gtest/gtest.h>

#include "daemon/core/cache/cache.h"
#include "daemon/core/stores/volume/volume.h"
#include "daemon/service/workers/away/attach.h"
#include "daemon/service/workers/away/blocks_off_disk.h"
#include "daemon/service/workers/away/disk_calls.h"
#include "daemon/service/workers/away/status.h"
#include "daemon/service/workers/away/tick.h"
#include "daemon/service/workers/away/watch.h"
#include "daemon/service/read/pins/warm.h"
#include "daemon/service/testing/served_drive.h"
#include "daemon/service/serve/wire/body.h"
#include "testing/hung_opens.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::service::away {
namespace {

namespace fs = std::filesystem;
using pelk::testing::BodyOf;
using pelk::testing::MountedDisk;
using pelk::testing::ServedDrive;

constexpr int64_t kSecond = 1'000'000'000;

// The away block as the application reads it.
struct Block {
  uint8_t place = 0, flags = 0, keys = 0;
  std::string disk, sentence, note;
};

Block decoded(const wire::OpResult& reply) {
  if (!reply.ok()) throw std::runtime_error(ServedDrive::error_of(reply));
  wire::Body in(*reply);
  Block b;
  b.place = *in.u8();
  b.flags = *in.u8();
  b.keys = *in.u8();
  b.disk = std::string(*in.str());
  b.sentence = std::string(*in.str());
  b.note = std::string(*in.str());
  return b;
}

// A served drive whose storage disk is a tmpfs volume, with the watch's clock in the test's hand.
class AwayTest : public ::testing::Test {
 protected:
  AwayTest() {
    if (served_.drive().id.empty()) served_.drive().id = "D1";
    std::ofstream(served_.root() + "/id") << served_.drive().id << "\n";
    calls_.now = [this] { return now_; };
    // Long enough for any check that answers, however loaded the machine: a check a test keeps
    // hung is let go at once through `check_held`, never by waiting out the bound.
    calls_.check_bound = std::chrono::seconds(60);
    calls_.swap_bound = std::chrono::seconds(20);
    saved_ = std::exchange(disk_calls(), calls_);
  }
  ~AwayTest() override { disk_calls() = saved_; }

  // Marks the disk for the drive, records it as the home and attaches it.
  void make_home(const MountedDisk& disk) {
    auto mount = stores::volume::Mount::of(disk.path());
    auto marked = stores::volume::mark(*mount, served_.drive().id, cipher::Cipher(served_.drive().key));
    ASSERT_TRUE(marked.ok()) << marked.error().text;
    stores::Storage s;
    s.home = stores::volume::Named{marked->store, fs::path(disk.path()).filename()};
    ASSERT_TRUE(s.write(served_.root()).ok());
    ASSERT_EQ(attach_again(served_.drive()), Outcome::Changed);
    ASSERT_TRUE(stores_of(served_.drive()).disk) << served_.log.text();
  }
  // Gives another drive of the test an id (`fallback` when it has none), marks the disk for it,
  // records it as that drive's home and attaches it.
  static void make_home_of(ServedDrive& other, const std::string& fallback, const MountedDisk& disk) {
    if (other.drive().id.empty()) other.drive().id = fallback;
    std::ofstream(other.root() + "/id") << other.drive().id << "\n";
    auto marked = stores::volume::mark(*stores::volume::Mount::of(disk.path()), other.drive().id,
                                       cipher::Cipher(other.drive().key));
    ASSERT_TRUE(marked.ok()) << marked.error().text;
    stores::Storage s;
    s.home = stores::volume::Named{marked->store, fs::path(disk.path()).filename()};
    ASSERT_TRUE(s.write(other.root()).ok());
    ASSERT_EQ(attach_again(other.drive()), Outcome::Changed);
  }
  // This drive with its home on "Hangs", a second one, "Archive", with its home on "Pulled", both
  // looked at once by the watch.
  struct TwoDrives {
    ServedDrive other;
    MountedDisk hanging;
    MountedDisk pulled;
  };
  std::unique_ptr<TwoDrives> two_drives() {
    auto two = std::unique_ptr<TwoDrives>(new TwoDrives{
        ServedDrive(ServedDrive::Options{.name = "Archive"}),
        MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Hangs", 8 << 20),
        MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Pulled", 8 << 20)});
    make_home(two->hanging);
    make_home_of(two->other, "D2", two->pulled);
    look_at_each({served_.shared(), two->other.shared()});
    return two;
  }
  wire::OpResult ask_away(const std::string& id, std::optional<uint8_t> verb) {
    BodyOf body;
    body.text(id);
    if (verb) body.u8(*verb);
    return served_.ask(55, body);
  }
  bool fallback() { return stores::Storage::read(served_.root())->fallback_mac; }

  ServedDrive served_;
  pelk::testing::TempDir parent_{"away-disks"};
  DiskCalls calls_;
  DiskCalls saved_;
  int64_t now_ = 1000 * kSecond;
};

TEST_F(AwayTest, AnUnpluggedDiskIsToldAwayAfterTenSecondsAndItsReturnTurnsUseThisMacOff) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Blue", 8 << 20);
  make_home(disk);
  pelk::testing::TempDir keep{"away-keep"};
  fs::copy(disk.path() + "/PELK Drive", keep.join("PELK Drive"), fs::copy_options::recursive);
  tick(served_.drive());  // the first look takes in the mounted volumes
  disk.unmount();

  const int64_t gone_at = now_;
  tick(served_.drive());
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is not attached any more ("), 1u);
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is not connected: its files stream"), 1u);
  EXPECT_TRUE(stores_of(served_.drive()).disk_away);

  now_ = gone_at + 5 * kSecond;
  Block early = decoded(served_.ask(55, BodyOf().text(served_.drive().id).u8(0)));
  EXPECT_EQ(early.place, 2);
  EXPECT_EQ(early.sentence, "");
  EXPECT_EQ(early.note, "Still can't find Blue.");
  now_ = gone_at + 10 * kSecond;
  Block told = decoded(served_.ask(55, BodyOf().text(served_.drive().id).u8(0)));
  EXPECT_EQ(told.place, 2);
  EXPECT_EQ(told.flags & 1, 1);
  EXPECT_EQ(told.sentence, "Blue isn't connected. Plug it in to use your offline files.");

  Block using_mac = decoded(ask_away(served_.drive().id, 1));
  EXPECT_TRUE(fallback());
  EXPECT_EQ(using_mac.flags & 2, 2);
  EXPECT_EQ(using_mac.sentence, "Blue isn't connected. Using this Mac until it's back.");
  EXPECT_EQ(served_.log.count("Studio: \"Use this Mac\" is on: cache is kept on this Mac until the disk is back"), 1u);

  // A rebuild while the disk was away left this Mac's spill folder owed to the index.
  std::ofstream(served_.root() + "/spill.reconcile") << "owed\n";
  auto back = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Blue", 8 << 20);
  fs::copy(keep.join("PELK Drive"), back.path() + "/PELK Drive", fs::copy_options::recursive);
  now_ = gone_at + 95 * kSecond;
  tick(served_.drive());
  EXPECT_EQ(served_.log.count("this Mac's spill folder is back: 0 block(s) taken back into the index"), 1u);
  EXPECT_FALSE(fs::exists(served_.root() + "/spill.reconcile"));
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is back after 95 s; its offline files are checked again"),
            1u)
      << served_.log.text();
  EXPECT_EQ(served_.log.count("Studio: \"Use this Mac\" turned itself off; what it kept on this Mac moves onto the disk"),
            1u);
  EXPECT_FALSE(fallback());
  EXPECT_FALSE(stores_of(served_.drive()).disk_away);
  EXPECT_TRUE(stores_of(served_.drive()).disk);
  back.unmount();
}

// A disk that stops answering is waited for, never taken for gone: one line that it is slow, one
// that its check has not come back, and no second check while the first runs.
TEST_F(AwayTest, AHangingDiskIsSlowNotAway) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Slow", 8 << 20);
  make_home(disk);
  tick(served_.drive());

  struct Gate {
    std::mutex mu;
    std::condition_variable opened;
    bool open = false;
    int calls = 0;
  };
  auto gate = std::make_shared<Gate>();
  disk_calls().still_attached = [gate](const stores::Stores&) -> IoResult<void> {
    std::unique_lock lock(gate->mu);
    ++gate->calls;
    gate->opened.wait(lock, [&] { return gate->open; });
    return {};
  };
  disk_calls().check_held = [gate](const stores::Stores&) {
    std::lock_guard lock(gate->mu);
    return gate->calls > 0 && !gate->open;
  };
  const int64_t hung_at = now_;
  for (int64_t at : {0, 12, 25}) {
    now_ = hung_at + at * kSecond;
    tick(served_.drive());
  }
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is not answering within 10 s; it is waited for, and not "
                              "taken for disconnected while it is only slow"),
            1u)
      << served_.log.text();
  EXPECT_EQ(served_.log.count("Studio: a check of this drive's storage disk started 12 s ago has not come back; no other "
                              "is started until it does"),
            1u);
  {
    std::lock_guard lock(gate->mu);
    EXPECT_EQ(gate->calls, 1);
    gate->open = true;
    gate->opened.notify_all();
  }
  tick(served_.drive());
  EXPECT_EQ(served_.log.count("not attached any more"), 0u);
  EXPECT_EQ(served_.log.count("is not connected"), 0u);
  EXPECT_TRUE(stores_of(served_.drive()).disk);
  EXPECT_FALSE(stores_of(served_.drive()).disk_away);
  // The slow line was forgotten when the disk answered: a new hang says it again.
  with(served_.root(), [](Watch& w) { EXPECT_EQ(w.said.count(static_cast<uint8_t>(Said::NotAnswering)), 0u); });
  disk.unmount();
}

// Ticks run one drive after another: a drive whose disk hangs holds the round for one bound, and
// the next drive's unplugged disk is still told in the same round.
TEST_F(AwayTest, OneDrivesHangingDiskDoesNotHoldBackAnothersUnpluggedOne) {
  auto two = two_drives();
  ServedDrive& other = two->other;
  MountedDisk& hanging = two->hanging;
  MountedDisk& pulled = two->pulled;

  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  const std::string hanging_path = hanging.path();
  auto entered = std::make_shared<std::atomic<bool>>(false);
  auto on_hanging = [hanging_path](const stores::Stores& s) {
    return s.disk && s.disk->volume && s.disk->volume->found.mount.path == hanging_path;
  };
  disk_calls().still_attached = [released, on_hanging, entered](const stores::Stores& s) -> IoResult<void> {
    if (on_hanging(s)) {
      entered->store(true);
      released.wait();
    }
    return s.still_attached();
  };
  disk_calls().check_held = [on_hanging, entered](const stores::Stores& s) { return on_hanging(s) && entered->load(); };
  pelk::testing::StderrCapture cap;
  pulled.unmount();
  look_at_each({served_.shared(), other.shared()});
  EXPECT_EQ(cap.count("Studio: this drive's storage disk is not answering within 10 s"), 1u) << cap.text();
  EXPECT_EQ(cap.count("Archive: this drive's storage disk is not attached any more ("), 1u);
  EXPECT_EQ(cap.count("Archive: this drive's storage disk is not connected"), 1u);
  release->set_value();
  hanging.unmount();
}

// A storage disk whose reads hang (every open of its store marker waits) holds nothing but the
// watch's own check of it: a trim of its drive's cache under the cache lock reads nothing from it,
// the watch's round still tells another drive's unplugged disk, op 51 on the hung drive answers,
// and the hung drive is told slow, after which its cache keeps what is on the disk.
TEST_F(AwayTest, ADiskWhoseReadsHangHoldsNeitherItsDrivesCacheNorTheWatch) {
  auto two = two_drives();
  ServedDrive& other = two->other;
  MountedDisk& hanging = two->hanging;
  MountedDisk& pulled = two->pulled;
  std::shared_ptr<cache::Cache> cache = served_.drive().cache;
  // Well inside the kernel's own end of the hang.
  constexpr auto kBound = std::chrono::seconds(30);

  pelk::testing::StderrCapture cap;
  std::future<void> trimmed, round;
  std::future<wire::OpResult> status;
  std::string why;
  // Dropped first, whatever fails: the waiting opens then go on and every future can end.
  auto hung = pelk::testing::HungOpens::of(stores::volume::store_root(hanging.path(), served_.drive().id) + "/store",
                                           &why);
  ASSERT_TRUE(hung) << why;
  auto hung_now = std::make_shared<std::atomic<bool>>(true);
  const std::string hanging_path = hanging.path();
  disk_calls().check_held = [hung_now, hanging_path](const stores::Stores& s) {
    return hung_now->load() && s.disk && s.disk->volume && s.disk->volume->found.mount.path == hanging_path;
  };
  trimmed = std::async(std::launch::async, [cache] {
    std::lock_guard<std::mutex> held(cache->mu);
    (void)cache->trim();
  });
  EXPECT_EQ(trimmed.wait_for(kBound), std::future_status::ready) << "a trim waited on the hung disk";
  pulled.unmount();
  round = std::async(std::launch::async, [&] { look_at_each({served_.shared(), other.shared()}); });
  EXPECT_EQ(round.wait_for(kBound), std::future_status::ready) << "the watch's round waited on the hung disk";
  status = std::async(std::launch::async, [&] { return served_.ask(51, BodyOf().text(served_.drive().id)); });
  ASSERT_EQ(status.wait_for(kBound), std::future_status::ready) << "op 51 waited on the hung disk";
  EXPECT_TRUE(status.get().ok());
  EXPECT_EQ(cap.count("Studio: this drive's storage disk is not answering within 10 s"), 1u) << cap.text();
  EXPECT_EQ(cap.count("Archive: this drive's storage disk is not attached any more ("), 1u);
  {
    std::lock_guard<std::mutex> held(cache->mu);
    cache->limit = 0;
    ASSERT_TRUE(cache->trim().ok());
  }
  EXPECT_EQ(cap.count("pelkos-core: cache: this drive's storage disk is not attached or cannot be written, so nothing "
                      "kept on it is evicted until it is back"),
            1u);
  hung.reset();
  hung_now->store(false);
  // The check parked while the disk hung answers now, and the disk counts as attached again.
  tick(served_.drive());
  {
    std::lock_guard<std::mutex> held(cache->mu);
    EXPECT_FALSE(cache->disk_unusable());
  }
  hanging.unmount();
}

// A re-open that hangs keeps the drive on the stores it has; while it runs no second one starts,
// and once it has answered late, its answer is dropped and a fresh one opens the stores.
TEST_F(AwayTest, AHangingReopenKeepsTheStoresAndIsNotStartedTwice) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Late", 8 << 20);
  make_home(disk);
  auto opens = std::make_shared<std::atomic<int>>(0);
  auto release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  disk_calls().swap_bound = std::chrono::milliseconds(20);
  disk_calls().open = [opens, released](const std::string& root, const cipher::Key& key,
                                        const std::vector<stores::volume::Mount>& mounts) {
    if (opens->fetch_add(1) == 0) released.wait();
    return stores::Stores::open_existing_with(root, key, mounts);
  };
  const int64_t started = now_;
  EXPECT_EQ(attach_again(served_.drive()), Outcome::Unchanged);
  EXPECT_EQ(served_.log.count("Studio: attaching this drive's stores did not finish in 20 s; it keeps the ones it has "
                              "until a try succeeds"),
            1u);
  now_ = started + 25 * kSecond;
  EXPECT_EQ(attach_again(served_.drive()), Outcome::Unchanged);
  EXPECT_EQ(served_.log.count("Studio: finding this drive's stores again started 25 s ago has not come back; no other is "
                              "started until it does"),
            1u);
  EXPECT_EQ(opens->load(), 1);
  EXPECT_TRUE(stores_of(served_.drive()).disk);

  release->set_value();
  disk_calls().swap_bound = std::chrono::seconds(60);  // generous: nothing hangs any more
  std::shared_future<IoResult<stores::Stores>> late;
  with(served_.root(), [&](Watch& w) {
    ASSERT_TRUE(w.swap);
    late = w.swap->answer;
  });
  late.wait();
  EXPECT_EQ(attach_again(served_.drive()), Outcome::Same);
  EXPECT_EQ(opens->load(), 2);
  disk.unmount();
}

// A disk that stays mounted while its store folder goes and comes back changes no mount: the watch
// looks for the drive's marker on the mounted disks at most once per 30 s.
TEST_F(AwayTest, AStoreFolderBackOnAMountedDiskIsFoundByItsMarker) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Same", 8 << 20);
  make_home(disk);
  // The mounts as they are now, held still: disks other tests mount meanwhile would otherwise be a
  // change of mounts, which has the watch look again at once.
  const auto mounted = stores::volume::Mount::all();
  ASSERT_TRUE(mounted.ok());
  disk_calls().mounts = [mounted] { return mounted; };
  tick(served_.drive());
  const std::string folder = disk.path() + "/PELK Drive";
  fs::rename(folder, disk.path() + "/put away");
  const int64_t gone_at = now_;
  tick(served_.drive());
  ASSERT_TRUE(stores_of(served_.drive()).disk_away) << served_.log.text();
  fs::rename(disk.path() + "/put away", folder);

  now_ = gone_at + 29 * kSecond;
  tick(served_.drive());
  EXPECT_TRUE(stores_of(served_.drive()).disk_away) << "searched at most once per 30 s";
  now_ = gone_at + 30 * kSecond;
  tick(served_.drive());
  EXPECT_FALSE(stores_of(served_.drive()).disk_away);
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is back after 30 s"), 1u) << served_.log.text();
  disk.unmount();
}

TEST_F(AwayTest, ALeavingDiskIsSetAsideForThirtySeconds) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Card", 8 << 20);
  make_home(disk);
  tick(served_.drive());
  const int64_t left_at = now_;
  ASSERT_TRUE(served_.ask(54, BodyOf().text(disk.path() + "/")).ok());
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is not connected"), 1u);
  EXPECT_TRUE(stores_of(served_.drive()).disk_away);

  now_ = left_at + 29 * kSecond;
  tick(served_.drive());
  EXPECT_TRUE(stores_of(served_.drive()).disk_away) << "still mounted, but set aside";
  now_ = left_at + 30 * kSecond;
  tick(served_.drive());
  EXPECT_FALSE(stores_of(served_.drive()).disk_away);
  EXPECT_EQ(served_.log.count("Studio: this drive's storage disk is back after 30 s"), 1u) << served_.log.text();
  disk.unmount();
}

TEST_F(AwayTest, StorageQuestionsAndTheirRefusals) {
  struct Row {
    std::string id;
    std::optional<uint8_t> verb;
    std::string error;
  };
  const std::string id = served_.drive().id;
  for (const Row& row : std::vector<Row>{
           {"nobody", 0, "no drive open on this Mac has that id, so its storage cannot be asked about"},
           {id, 7, "unknown storage verb 7"},
       }) {
    EXPECT_EQ(ServedDrive::error_of(ask_away(row.id, row.verb)), row.error) << row.id;
  }
  EXPECT_FALSE(ask_away(id, std::nullopt).ok()) << "a missing verb byte";

  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Green", 8 << 20);
  make_home(disk);
  Block connected = decoded(ask_away(id, 1));
  EXPECT_EQ(connected.note, "Green is connected.");
  EXPECT_FALSE(fallback());
  Block off = decoded(ask_away(id, 2));
  EXPECT_EQ(off.note, "");
  EXPECT_EQ(served_.log.count("Studio: \"Use this Mac\" is off"), 1u);
  Block again = decoded(ask_away(id, 0));
  EXPECT_EQ(again.note, "Offline files are back.");
  EXPECT_EQ(again.disk, "Green");
  disk.unmount();
}

// Saves made onto the storage disk and not yet uploaded are what the disk's absence holds back:
// each file once, each distinct block's bytes once, and the away sentence says so.
TEST_F(AwayTest, SavesWaitingOnAnAwayDiskAreCountedByFileAndDistinctBlock) {
  auto disk = MountedDisk::make(MountedDisk::Kind::tmpfs, parent_.path(), "Amber", 8 << 20);
  make_home(disk);
  // Saves that spilled onto the disk: this Mac holds no copy of their blocks.
  for (const auto& [name, take] : {std::pair{"a.wav", "same take"}, {"b.wav", "same take"}, {"c.wav", "another take"}}) {
    served_.put_on_disk(served_.commit(name, take));
  }
  served_.commit("here.wav", "a take this Mac holds");
  auto attached = waiting_saves(served_.drive());
  ASSERT_TRUE(attached.ok()) << attached.error();
  EXPECT_EQ(attached->files, 0u) << "every unsent block is on an attached disk";

  tick(served_.drive());
  disk.unmount();
  tick(served_.drive());
  ASSERT_TRUE(stores_of(served_.drive()).disk_away) << served_.log.text();
  auto away = waiting_saves(served_.drive());
  ASSERT_TRUE(away.ok()) << away.error();
  EXPECT_EQ(away->files, 3u);
  EXPECT_EQ(away->bytes, std::string("same take").size() + std::string("another take").size());

  now_ += 10 * kSecond;
  Block told = decoded(served_.ask(55, BodyOf().text(served_.drive().id).u8(0)));
  EXPECT_EQ(told.sentence,
            "Amber isn't connected. Plug it in to use your offline files and to finish uploading 3 files (1 MB).");
}

TEST(AwayBlock, WaitingSavesAreCountedInTheSentence) {
  struct Row {
    uint64_t files, bytes;
    std::string sentence;
  };
  for (const Row& row : std::vector<Row>{
           {1, 10, "Red isn't connected. Plug it in to use your offline files and to finish uploading 1 file (1 MB)."},
           {3, 2147483648,
            "Red isn't connected. Plug it in to use your offline files and to finish uploading 3 files (2.0 GB)."},
           {2, 1073741823,
            "Red isn't connected. Plug it in to use your offline files and to finish uploading 2 files (1024 MB)."},
       }) {
    AwayFacts f;
    f.storage.home = stores::volume::Named{"0123456789abcdef0123456789abcdef", "Red"};
    f.stores.disk_away = true;
    f.away_since = 0;
    f.now = 10 * kSecond;
    f.waiting_files = row.files;
    f.waiting_bytes = row.bytes;
    wire::Bytes block = away_block(f, "");
    Block b = decoded(wire::OpResult(block));
    EXPECT_EQ(b.place, 2);
    EXPECT_EQ(b.sentence, row.sentence);
  }
}

// An attached disk's store with no volume facts counts as one that can only be read; the sentence
// names the step a person here has for such a disk.
TEST(AwayBlock, ADiskThatCanOnlyBeReadIsSentToAFileSystemCheck) {
  AwayFacts f;
  f.storage.home = stores::volume::Named{"0123456789abcdef0123456789abcdef", "Red"};
  f.stores.disk = stores::Store{};
  Block b = decoded(wire::OpResult(away_block(f, "")));
  EXPECT_EQ(b.place, static_cast<uint8_t>(Place::ReadOnly));
  EXPECT_EQ(b.sentence,
            "Red can only be read right now, so offline files play from it and nothing new is kept on it. Run a "
            "file-system check on it.");
}

TEST_F(AwayTest, PinnedFilesWaitWhileTheDiskIsAway) {
  {
    std::lock_guard lock(served_.drive().cache->mu);
    served_.drive().cache->stores.disk_away = true;
  }
  int64_t id = served_.commit("song.wav", "notes");
  pins::warm_all(served_.shared(), {id});
  pins::warm_all(served_.shared(), {id});
  EXPECT_EQ(served_.log.count("Studio: 1 file(s) kept offline wait for this drive's storage disk to be attached"), 1u);
  std::lock_guard held(served_.drive().warming.lock);
  EXPECT_TRUE(served_.drive().warming.value.empty());
}

}  // namespace
}  // namespace pelk::service::away
