#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/service/drives/open/drive_id.h"
#include "daemon/service/drives/open/mount_retries.h"
#include "daemon/service/drives/open/open_drive.h"
#include "daemon/service/drives/open/open_index.h"
#include "daemon/service/drives/open/start_workers.h"
#include "daemon/service/serve/bench/bench_controls.h"
#include "platform/files.h"
#include "daemon/core/cache/cache.h"
#include "daemon/core/durability/snapshot/take.h"
#include "daemon/remote/lease/stores.h"
#include "daemon/core/fetch/opening/opening_config.h"
#include "daemon/core/index/index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "daemon/core/stores/sealed_name.h"
#include "daemon/core/stores/stores.h"
#include "testing/crash.h"
#include "testing/eventually.h"
#include "testing/log_capture.h"
#include "testing/moto.h"
#include "testing/refusing_port.h"
#include "testing/bare_key.h"
#include "testing/temp_dir.h"
#include "tools/gateway-standin/standin.h"

namespace pelk::service {
namespace {

bool exists(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0;
}

TEST(DriveId, AMissingIdIsMintedThroughItsTemporaryAndIdsIncreaseWithinOneMillisecond) {
  ::umask(022);
  testing::TempDir a, b;
  testing::StderrCapture err;
  auto held = [] { return int64_t{1700000000000}; };
  auto first = drive_id(a.path(), held);
  auto second = drive_id(b.path(), held);
  ASSERT_TRUE(first.ok()) << first.error();
  ASSERT_TRUE(second.ok()) << second.error();
  EXPECT_TRUE(valid_drive_id(*first));
  EXPECT_LT(*first, *second);
  EXPECT_EQ(*platform::read_file(a.join("id")), *first);
  EXPECT_FALSE(exists(a.join("id.tmp")));
  // Written owner-only under the usual umask.
  struct stat st {};
  ASSERT_EQ(::stat(a.join("id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(err.count("no drive id yet; minted " + *first), 1u);
  // The top 48 bits are the milliseconds: the first ten characters carry them.
  EXPECT_EQ(encode_drive_id(static_cast<unsigned __int128>(1700000000000) << 80).substr(0, 10), first->substr(0, 10));
  // Read back, not minted again.
  EXPECT_EQ(*drive_id(a.path()), *first);
  // One found open to others is narrowed back, and said once.
  ASSERT_EQ(::chmod(a.join("id").c_str(), 0644), 0);
  EXPECT_EQ(*drive_id(a.path()), *first);
  ASSERT_EQ(::stat(a.join("id").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(err.count(a.join("id") + " (this drive's id) "), 1u) << err.text();
  EXPECT_EQ(*drive_id(a.path()), *first);
  EXPECT_EQ(err.count(a.join("id") + " (this drive's id) "), 1u) << "an id file already private says nothing";
}

TEST(DriveId, WhatAnIdFileMayHold) {
  struct Case {
    std::string text;
    bool accepted;
  };
  const std::string id = "01hq3v5k8m9n2p4r6s7t0w1x2y";
  for (const Case& c : std::vector<Case>{{id + "\n", true},
                                         {"  " + id + " \t", true},
                                         {"01HQ3V5K8M9N2P4R6S7T0W1X2Y", false},
                                         {id.substr(1), false},
                                         {"01hq3v5k8m9n2p4r6s7t0w1x2u", false},
                                         {"", false}}) {
    testing::TempDir root;
    root.write("id", c.text);
    auto got = drive_id(root.path());
    if (c.accepted) {
      ASSERT_TRUE(got.ok()) << c.text << ": " << got.error();
      EXPECT_EQ(*got, id);
    } else {
      ASSERT_FALSE(got.ok()) << c.text;
      EXPECT_EQ(got.error(), root.join("id") + " is not a 26-character Crockford base32 drive id");
    }
  }
}

// A drive root with a bare 32-byte key: the form every drive had before envelopes.
std::string keyed_root(const testing::TempDir& dir) {
  dir.write("key", std::string(32, '\x07'));
  return dir.path();
}

void back_to_bare_key(const testing::TempDir& dir) { ASSERT_TRUE(testing::bare_drive_key(dir.path(), '\x07')); }

// No gateway and no PELKOS_R2_* settings: the drive has no object-store credential.
CredentialSource no_credentials(std::vector<std::pair<std::string, std::string>> pairs = {}) {
  CredentialSource source;
  source.settings = env::Settings::from_pairs(std::move(pairs));
  return source;
}

OpenRequest request_for(const std::string& root) { return {"Photos", root, 64ull << 20, 16ull << 20, 2, {}}; }

TEST(OpenDrive, ADriveWithAKeyOpensItsIndexAndCacheAndNoRebuildFolderIsNamedWhenTheSettingIsEmpty) {
  testing::TempDir dir;
  std::string root = keyed_root(dir);
  testing::StderrCapture err;
  auto opened = open_drive(request_for(root), no_credentials({{"PELKOS_REBUILD_DIR", ""}}));
  ASSERT_TRUE(opened.ok()) << opened.error();
  const Daemon& drive = **opened;
  EXPECT_TRUE(valid_drive_id(drive.id));
  EXPECT_EQ(drive.label, "Photos");
  EXPECT_TRUE(drive.index && drive.cache);
  // Readable: a fetch pool and read-ahead planner, the further index connections, and, without
  // a credential, a store it knows it cannot reach.
  EXPECT_TRUE(drive.pool && drive.prefetcher);
  for (const IndexConnection* c : {&drive.queries, &drive.free_index, &drive.keeps, &drive.reads, &drive.here}) {
    EXPECT_TRUE(c->index);
  }
  ASSERT_TRUE(drive.reach);
  EXPECT_EQ(drive.reach->state().state, reach::ReachState::Unconfigured);
  cipher::Key sevens{};
  sevens.fill(0x07);
  EXPECT_EQ(drive.key, sevens);
  EXPECT_TRUE(exists(dir.join("index.sqlite")));
  EXPECT_EQ(err.count("PELKOS_REBUILD_DIR"), 0u);
}

TEST(OpenDrive, ARebuildFolderIsNamedWhenSet) {
  testing::TempDir dir, folder;
  std::string root = keyed_root(dir);
  testing::StderrCapture err;
  auto opened = open_drive(request_for(root), no_credentials({{"PELKOS_REBUILD_DIR", folder.path()}}));
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(err.count("PELKOS_REBUILD_DIR is set; a lost index would be rebuilt from " + folder.path() +
                      ", not from R2"),
            1u);
}

TEST(OpenDrive, RefusalsLeaveTheDrivePendingWithTheirSentence) {
  testing::TempDir no_key, upper, short_key;
  upper.write("id", "01HQ3V5K8M9N2P4R6S7T0W1X2Y");
  upper.write("key", std::string(32, 'k'));
  short_key.write("key", "too short");
  struct Case {
    std::string root;
    std::string error;
  };
  for (const Case& c : std::vector<Case>{
           {no_key.path(), "cannot read this drive's key at " + no_key.join("key") + ": No such file or directory"},
           {upper.path(), upper.join("id") + " is not a 26-character Crockford base32 drive id"},
           {short_key.path(), short_key.join("key") + " is 9 bytes, expected 32"}}) {
    auto opened = open_drive(request_for(c.root), no_credentials());
    ASSERT_FALSE(opened.ok()) << c.root;
    EXPECT_EQ(opened.error(), c.error);
    EXPECT_FALSE(exists(platform::join(c.root, "index.sqlite")));
  }
}

TEST(OpenDrive, ASaveThatLandedButWasNotShownWhenTheDriveStoppedIsPublishedAtOpen) {
  testing::TempDir dir;
  std::string root = keyed_root(dir);
  ASSERT_TRUE(open_drive(request_for(root), no_credentials()).ok());
  back_to_bare_key(dir);
  std::vector<chunk::Block> map;
  for (uint32_t i = 0; i < 1000; ++i) {
    cipher::Hash h{};
    h[0] = static_cast<uint8_t>(i & 0xff);
    h[1] = static_cast<uint8_t>(i >> 8);
    h[2] = 1;
    map.push_back(chunk::Block{h, uint64_t{i} * 4, 4});
  }
  int64_t item = 0;
  {
    auto ix = index::Index::open(dir.join("index.sqlite"));
    auto first = ix->install_map({index::Install::Path{"/a.bin"}}, 0, {});
    ASSERT_TRUE(first.ok()) << first.error().display();
    item = first->id;
  }
  // A save stopped right after its map was sealed, before it was shown.
  auto end = testing::run_child(
      [&] {
        auto ix = index::Index::open(dir.join("index.sqlite"));
        index::set_step_rows(100);
        (void)ix->install_map_batched({index::Install::Item{item, 1}}, 4000, map, std::nullopt,
                                      [](uint64_t) { return true; });
      },
      testing::FaultArm{"install-sealed"});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  testing::StderrCapture err;
  auto opened = open_drive(request_for(root), no_credentials());
  ASSERT_TRUE(opened.ok()) << opened.error();
  EXPECT_EQ(err.count("Photos: a save onto item " + std::to_string(item) + " had landed"), 1u) << err.text();
  EXPECT_EQ(err.count(" had landed when this drive last stopped, but not yet shown; it is published now at generation "),
            1u)
      << err.text();
}

// A drive whose blocks sit under flat names has them moved into sealed shards by its boot scrub; a
// kill during the move leaves every block readable, and the scrub of the next open finishes it.
TEST(StartWorkers, TheBootScrubMovesFlatBlockFilesIntoShardsAndFinishesAMoveAKillCutShort) {
  testing::TempDir dir;
  const std::string root = keyed_root(dir);
  auto drive = std::make_shared<Daemon>();
  {
    auto opened = open_drive(request_for(root), no_credentials());
    ASSERT_TRUE(opened.ok()) << opened.error();
    drive->id = (*opened)->id;
  }
  drive->root = root;
  drive->label = "Photos";
  drive->key.fill(0x07);
  // An older store: its marker at version 1 and its blocks named by their hash.
  std::string marker = *platform::read_file(root + "/store");
  if (const size_t at = marker.find("pelk-store 2"); at != std::string::npos) marker.replace(at, 12, "pelk-store 1");
  ASSERT_NE(marker.find("pelk-store 1"), std::string::npos) << marker;
  dir.write("store", marker);
  std::vector<std::pair<cipher::Hash, std::string>> blocks;
  for (int i = 0; i < 5; ++i) {
    const std::string text = "block " + std::to_string(i);
    const cipher::Hash h = cipher::block_hash(platform::as_bytes(text));
    auto sealed = cipher::Cipher(drive->key).seal(h, platform::as_bytes(text));
    ASSERT_TRUE(sealed.ok());
    blocks.emplace_back(h, std::string(sealed->begin(), sealed->end()));
    dir.write("blocks/" + stores::hex_of(h), blocks.back().second);
  }
  auto flat_files = [&] {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(root + "/blocks")) {
      if (e.is_regular_file() && e.path().filename().string().size() == 64) ++n;
    }
    return n;
  };
  auto every_block_reads = [&](const char* when) {
    auto set = stores::Stores::open(root, drive->key);
    ASSERT_TRUE(set.ok()) << when;
    for (const auto& [hash, bytes] : blocks) {
      auto read = set->read(hash);
      EXPECT_TRUE(read.ok() && *read == bytes) << when << ": " << stores::hex_of(hash);
    }
  };
  const struct timespec before_any {};  // no block file is old enough for the scrub to take

  auto end = testing::run_child([&] { boot_scrub(drive, before_any); }, testing::FaultArm{"reshard.renamed", 2});
  ASSERT_TRUE(end.crashed_at_fault()) << end.describe();
  EXPECT_EQ(flat_files(), 3u);
  every_block_reads("after the kill");

  testing::StderrCapture err;
  boot_scrub(drive, before_any, [](std::chrono::seconds) { ADD_FAILURE() << "a move that can finish waited"; });
  EXPECT_EQ(flat_files(), 0u);
  every_block_reads("after the next scrub");
  EXPECT_NE(platform::read_file(root + "/store")->find("pelk-store 2"), std::string::npos);
  EXPECT_EQ(err.count("3 block file(s) renamed into sealed shards"), 1u) << err.text();
  EXPECT_EQ(err.count("moving block files into sealed shards stopped"), 0u);
  EXPECT_EQ(err.count("were NOT moved into sealed shards"), 0u);
}

TEST(OpenDrive, OnlyALayoutTwoDriveWhoseIndexIsNotReadyConverges) {
  struct Case {
    const char* what;
    std::optional<uint64_t> leased_layout;  // none: no lease held
    bool pinned;
    bool ready;
    bool converging;
  };
  EXPECT_FALSE(converging_at_open(nullptr, false));
  for (const Case& c : std::vector<Case>{{"pinned, empty", std::nullopt, true, false, true},
                                         {"pinned, ready", std::nullopt, true, true, false},
                                         {"no lease", std::nullopt, false, false, false},
                                         {"leased as 1", uint64_t{1}, false, false, false},
                                         {"leased as 2", uint64_t{2}, false, false, true},
                                         {"leased as 2, ready", uint64_t{2}, false, true, false}}) {
    LayoutSlot slot;
    if (c.pinned) slot.pin_layout_2();
    if (c.leased_layout) slot.put(Leased{c.leased_layout, "object-read-only", "w/x", std::nullopt, nullptr});
    EXPECT_EQ(converging_at_open(&slot, c.ready), c.converging) << c.what;
  }
}

// Naps that never end, counting the workers asleep in them, so that a test knows every worker it
// started has done its start-up work and touches nothing any more.
struct ParkedNaps {
  std::shared_ptr<std::atomic<int>> parked = std::make_shared<std::atomic<int>>(0);
  RetryNap nap() const {
    return [parked = parked](std::chrono::seconds) {
      ++*parked;
      for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    };
  }
};

TEST(StartWorkers, TheBootScrubOfACleanDriveRemovesNothingAndSaysSo) {
  testing::TempDir dir;
  std::string root = keyed_root(dir);
  auto opened = open_drive(request_for(root), no_credentials());
  ASSERT_TRUE(opened.ok()) << opened.error();
  testing::StderrCapture err;
  struct timespec now {};
  ::clock_gettime(CLOCK_REALTIME, &now);
  boot_scrub(*opened, now);
  EXPECT_EQ(err.count("Photos: boot scrub done: removed 0 partial and 0 unclaimed block file(s), 0 MB"), 1u)
      << err.text();
}

// With PELKOS_NO_REACH_PROBE set, even to nothing, no reach worker starts (whose thread would hold
// the drive for the rest of the process), and a bench run without the feed says so.
TEST(StartWorkers, ADriveStartsTheWorkersItsCredentialsCallForAndItsScrubRuns) {
  ASSERT_EQ(::setenv("PELKOS_NO_REACH_PROBE", "", 1), 0);
  set_bench_controls(BenchControls{.no_feed = true});
  // Nor a warm-heads thread: it holds the drive and opens an index of its own, which it could still
  // be doing as the test program exits.
  opening::OpeningConfig cold;
  cold.warm_heads = false;
  const bool switched_off = opening::set_process_config(cold);
  struct Case {
    std::string dotenv;  // the drive's own settings
    std::string said;
    int cycling;  // workers that run in cycles, each holding the drive
  };
  const std::string local =
      "PELKOS_R2_ENDPOINT=127.0.0.1:9\nPELKOS_R2_BUCKET=b\nPELKOS_R2_ACCESS_KEY_ID=a\n"
      "PELKOS_R2_SECRET_ACCESS_KEY=s\nPELKOS_R2_PREFIX=drives/p\n";
  for (const Case& c : std::vector<Case>{
           {"", "Photos: a save will stay local and nothing will ship it", 2},
           {local, "Photos: index snapshots and file manifests go under prefix drives/p", 3}}) {
    testing::TempDir dir;
    std::string root = keyed_root(dir);
    // The index exists before the credential does, so opening asks no store about a lost one.
    ASSERT_TRUE(open_drive(request_for(root), no_credentials()).ok());
    back_to_bare_key(dir);
    dir.write(".env", c.dotenv);
    testing::StderrCapture err;
    auto opened = open_drive(request_for(root), no_credentials());
    ASSERT_TRUE(opened.ok()) << opened.error();
    EXPECT_EQ((*opened)->live != nullptr, !c.dotenv.empty());
    EXPECT_EQ((*opened)->layout, nullptr);
    EXPECT_EQ((*opened)->presence.value.error, "presence is off: this drive has no control plane");
    ParkedNaps naps;
    std::atomic<int> uploads{0};
    worker_starter({}, naps.nap(), [&](const std::shared_ptr<Daemon>&) { uploads++; })(*opened);
    // A drive with a credential starts its upload worker; one without ships nothing.
    const int expected_uploads = c.dotenv.empty() ? 0 : 1;
    EXPECT_TRUE(testing::eventually([&] { return uploads.load() == expected_uploads; }));
    EXPECT_TRUE(testing::eventually([&] { return err.count("Photos: boot scrub done") == 1; })) << err.text();
    // The free-space count runs for every drive: its first pass stores the count of trash-held bytes.
    EXPECT_TRUE(testing::eventually([&] {
      std::lock_guard<std::mutex> lock((*opened)->trash_record.lock);
      return (*opened)->trash_record.value.has_value();
    }));
    // The scrub's thread holds the drive until its body has returned: once it lets go, nothing of
    // it is left running to outlive this case; the cycling workers sleep in their first nap for good.
    EXPECT_TRUE(testing::eventually([&] { return naps.parked->load() == c.cycling; }));
    // With a live client the warm-heads thread also holds the drive, waiting for browsed folders,
    // unless this test switched it off. (Counting it anyway held only while a pass of the
    // free-space count happened to hold the drive too, which a loaded machine stepped past.)
    const long waiting = c.dotenv.empty() || switched_off ? 0 : 1;
    EXPECT_TRUE(testing::eventually([&] { return opened->use_count() == 1 + c.cycling + waiting; }))
        << "holders: " << opened->use_count() << "\n" << err.text();
    EXPECT_EQ(err.count(c.said), 1u) << err.text();
    EXPECT_EQ(err.count("a save will stay local"), c.dotenv.empty() ? 1u : 0u);
    EXPECT_EQ(err.count("Photos: PELKOS_NO_REACH_PROBE is set; an idle mounted drive's reachability moves only when "
                        "something fetches"),
              1u);
    EXPECT_EQ(err.count("Photos: no feed worker (PELKOS_NO_FEED)"), 1u);
    if (switched_off) {
      EXPECT_EQ(err.count("Photos: PELK_WARM_HEADS=0: a browsed folder's clips are not warmed"), 1u);
    }
    EXPECT_EQ(err.count("Photos: retaining deleted and replaced generations for 30 days"), 1u);
  }
  set_bench_controls(BenchControls{});
  ::unsetenv("PELKOS_NO_REACH_PROBE");
}

// The boot scrub's move into sealed shards, failing, waits through the starter's nap before it
// tries again, as the cycling workers do: a move that waited a real minute instead held the drive
// (and a test) for as long.
TEST(StartWorkers, AFailedMoveIntoShardsWaitsThroughTheStartersNap) {
  ASSERT_EQ(::setenv("PELKOS_NO_REACH_PROBE", "", 1), 0);
  set_bench_controls(BenchControls{.no_feed = true});
  // No warm-heads thread, as above: it would still be opening its index as the program exits.
  opening::OpeningConfig cold;
  cold.warm_heads = false;
  (void)opening::set_process_config(cold);
  testing::TempDir dir;
  const std::string root = keyed_root(dir);
  auto opened = open_drive(request_for(root), no_credentials());
  ASSERT_TRUE(opened.ok()) << opened.error();
  // An older store with one block under its flat name, and a blocks turnstile that cannot be
  // opened, so the move cannot take the blocks lock.
  std::string marker = *platform::read_file(root + "/store");
  if (const size_t at = marker.find("pelk-store 2"); at != std::string::npos) marker.replace(at, 12, "pelk-store 1");
  dir.write("store", marker);
  const std::string text = "a block";
  const cipher::Hash h = cipher::block_hash(platform::as_bytes(text));
  auto sealed = cipher::Cipher((*opened)->key).seal(h, platform::as_bytes(text));
  ASSERT_TRUE(sealed.ok());
  dir.write("blocks/" + stores::hex_of(h), std::string(sealed->begin(), sealed->end()));
  ASSERT_EQ(::mkdir((root + "/blocks.turn").c_str(), 0700), 0);

  testing::StderrCapture err;
  ParkedNaps naps;
  worker_starter({}, naps.nap())(*opened);
  EXPECT_TRUE(testing::eventually([&] { return err.count("moving block files into sealed shards stopped") == 1; }))
      << err.text();
  EXPECT_EQ(err.count("trying again in 60 s"), 1u) << err.text();
  // Compaction and retention sleep in their first nap; the scrub sleeps in the third.
  EXPECT_TRUE(testing::eventually([&] { return naps.parked->load() == 3; })) << "parked: " << naps.parked->load();
  // The free-space count opens an index of its own on its thread: once its first pass stored its
  // count it has opened it, and nothing of it is left to do as the program exits.
  EXPECT_TRUE(testing::eventually([&] {
    std::lock_guard<std::mutex> lock((*opened)->trash_record.lock);
    return (*opened)->trash_record.value.has_value();
  }));
  set_bench_controls(BenchControls{});
  ::unsetenv("PELKOS_NO_REACH_PROBE");
}

TEST(OpenIndexWith, StillLinesComeOnceTheWaitIsAtItsCapAndThenOnlyAfterTheQuietInterval) {
  testing::TempDir dir;
  std::string root = dir.join("not-there-yet");  // no folder: the index cannot be created in it
  std::vector<int64_t> naps;
  testing::StderrCapture err;
  OpenRetry policy{std::chrono::seconds(600)};
  auto got = open_index_with(root, "Photos", "boot scrub", "block files stay", policy,
                             [&](std::chrono::seconds s) { naps.push_back(s.count()); });
  EXPECT_FALSE(got.has_value());
  EXPECT_EQ(naps, (std::vector<int64_t>{1, 2, 4, 8, 16, 32, 60, 60, 60, 60, 60, 60, 60, 60, 60}));
  EXPECT_EQ(err.count("Photos: boot scrub cannot open the index: "), 1u);
  EXPECT_EQ(err.count("; block files stay until it can; retrying in 1s"), 1u);
  EXPECT_EQ(err.count("STILL cannot open the index"), 2u) << err.text();
  EXPECT_EQ(err.count("boot scrub STILL cannot open the index after 7 attempts over 63s: "), 1u);
  EXPECT_EQ(err.count("boot scrub STILL cannot open the index after 12 attempts over 363s: "), 1u);
  EXPECT_EQ(err.count("Photos: boot scrub gave up opening the index after 16 attempts over 603s; block files stay"), 1u);

  testing::StderrCapture later;
  naps.clear();
  got = open_index_with(root, "Photos", "boot scrub", "block files stay", OpenRetry{}, [&](std::chrono::seconds s) {
    naps.push_back(s.count());
    if (naps.size() == 3) ::mkdir(root.c_str(), 0700);
  });
  EXPECT_TRUE(got.has_value());
  EXPECT_EQ(later.count("Photos: boot scrub opened the index after 4 attempts over 7s"), 1u) << later.text();
}

TEST(MountRetries, ADriveWhoseKeyArrivesInTheThirdRoundStartsOnceAndNothingIsLeftToSay) {
  testing::TempDir dir;
  std::atomic<int> started{0};
  std::vector<int64_t> sleeps;
  Fleet fleet({{"", "Photos", dir.path(), {}}}, 64, 2, drive_opener({}, {}),
              [&](const std::shared_ptr<Daemon>&) { started.fetch_add(1); });
  testing::StderrCapture err;
  EXPECT_EQ(fleet.mount_pending(), 0u);
  mount_retries(fleet, [&](int64_t s) {
    sleeps.push_back(s);
    if (sleeps.size() == 3) keyed_root(dir);  // the key is handed down before the third round
  });
  EXPECT_EQ(sleeps, (std::vector<int64_t>{2, 4, 8, 16}));
  EXPECT_EQ(started.load(), 1);
  EXPECT_FALSE(fleet.slot(0)->pending());
  EXPECT_EQ(err.count("done retrying"), 0u);
}

TEST(MountRetries, AfterAMinuteTheDrivesStillWaitingAreNamed) {
  testing::TempDir dir;
  std::vector<int64_t> sleeps;
  Fleet fleet({{"", "Photos", dir.path(), {}}}, 64, 2, drive_opener({}, {}));
  testing::StderrCapture err;
  mount_retries(fleet, [&](int64_t s) { sleeps.push_back(s); });
  // A drive waiting on its key is not retried on a timer: the key's handover opens it.
  EXPECT_EQ(sleeps, (std::vector<int64_t>{2, 4, 8, 16, 30}));
  EXPECT_FALSE(fleet.slot(0)->waits_on_time());
  EXPECT_EQ(err.count("done retrying; 1 drive(s) still waiting: Photos. Each one's reason is above"), 1u);
}

// A drive root whose id cannot be minted stays pending through every round of the retries, and
// says so once: the rounds of one minute repeated the same line five times.
TEST(MountRetries, ARootThatCannotTakeAnIdSaysSoOnceOverEveryRound) {
  testing::TempDir dir;
  const std::string gone = dir.join("gone");
  std::vector<int64_t> sleeps;
  Fleet fleet({{"", "Photos", gone, {}}}, 64, 2, drive_opener({}, {}));
  testing::StderrCapture err;
  EXPECT_EQ(fleet.mount_pending(), 0u);
  mount_retries(fleet, [&](int64_t s) { sleeps.push_back(s); });
  EXPECT_EQ(sleeps, (std::vector<int64_t>{2, 4, 8, 16, 30}));
  EXPECT_TRUE(fleet.slot(0)->pending());
  const std::string line = "pelkos-daemon: not serving yet: Photos: " + gone + "/id.tmp: No such file or directory";
  EXPECT_EQ(err.count(line), 1u) << err.text();
  EXPECT_EQ(err.count("not serving yet"), 1u) << err.text();
  EXPECT_EQ(err.count("done retrying; 1 drive(s) still waiting: Photos"), 1u);
}

// A drive whose index another live process writes (the daemon of a session that ended without
// stopping it) waits for that process, not for a key: said once over every round, tried again
// every few seconds once the start-up rounds are over, and served by the round after it lets go.
TEST(MountRetries, ADriveWhoseIndexAnotherProcessWritesIsServedByTheRoundAfterItLetsGo) {
  testing::TempDir dir;
  keyed_root(dir);
  const std::string lock_file = dir.join("index.sqlite.writer-lock");
  int ready[2], done[2];
  ASSERT_EQ(::pipe(ready), 0);
  ASSERT_EQ(::pipe(done), 0);
  pid_t older = ::fork();
  ASSERT_GE(older, 0);
  if (older == 0) {
    // Only system calls after the fork: the older daemon's hold and its holder line.
    int fd = ::open(lock_file.c_str(), O_RDWR | O_CREAT, 0600);
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(1);
    char line[64];
    const int n = std::snprintf(line, sizeof line, "%d pelkos-daemon 1700000000\n", int(::getpid()));
    (void)!::write(fd, line, size_t(n));
    (void)!::write(ready[1], "y", 1);
    char c;
    (void)!::read(done[0], &c, 1);
    ::_exit(0);
  }
  char ok = 0;
  ASSERT_EQ(::read(ready[0], &ok, 1), 1);
  auto let_go = [&] {
    (void)!::write(done[1], "x", 1);
    ::close(done[1]);
    done[1] = -1;
    int status = 0;
    ::waitpid(older, &status, 0);
  };

  std::atomic<int> started{0};
  Fleet fleet({{"", "Photos", dir.path(), {}}}, 64, 2, drive_opener({}, {}),
              [&](const std::shared_ptr<Daemon>&) { started.fetch_add(1); });
  testing::StderrCapture err;
  EXPECT_EQ(fleet.mount_pending(), 0u);
  EXPECT_TRUE(fleet.slot(0)->held_elsewhere()) << err.text();
  EXPECT_FALSE(fleet.slot(0)->waits_on_time());
  std::vector<int64_t> sleeps;
  mount_retries(fleet, [&](int64_t s) {
    sleeps.push_back(s);
    if (sleeps.size() == 7) let_go();
  });
  if (done[1] >= 0) let_go();
  EXPECT_EQ(sleeps, (std::vector<int64_t>{2, 4, 8, 16, 30, 5, 5}));
  EXPECT_FALSE(fleet.slot(0)->pending()) << err.text();
  EXPECT_EQ(started.load(), 1);
  EXPECT_EQ(err.count("Photos: another process is writing this drive's index, so this daemon waits for it to let go "
                      "and serves the drive then, looking again every 5 s"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("not serving yet: Photos: " + dir.join("index.sqlite") +
                      ": another process is writing this index: pid " + std::to_string(older) + " (pelkos-daemon)"),
            1u)
      << err.text();
  EXPECT_EQ(err.count("done retrying"), 0u);
  EXPECT_EQ(err.count("1 drive(s) still waiting: Photos. Another process is writing their index, so they are tried "
                      "again every 5 s until it lets go"),
            1u);
  for (int fd : {ready[0], ready[1], done[0]}) ::close(fd);
}

// A new drive opened while its store does not answer is refused for a reason time may clear: the
// retries keep at it after the first minute, and the round after the store answers serves it.
TEST(MountRetries, ADriveWhoseStoreDidNotAnswerIsServedByTheRoundAfterItDoes) {
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_TRUE(moto) << why;
  ASSERT_TRUE(moto->create_bucket("pelk", &why)) << why;
  testing::TempDir dir;
  keyed_root(dir);
  auto store_at = [&](int port) {
    dir.write(".env", "PELKOS_R2_ENDPOINT=127.0.0.1:" + std::to_string(port) +
                          "\nPELKOS_R2_BUCKET=pelk\nPELKOS_R2_ACCESS_KEY_ID=AK\nPELKOS_R2_SECRET_ACCESS_KEY=SK\n"
                          "PELKOS_R2_PREFIX=drives/p\n");
  };
  const testing::RefusingPort nobody;
  store_at(nobody.port());
  std::atomic<int> started{0};
  Fleet fleet({{"", "Photos", dir.path(), {}}}, 64, 2, drive_opener({}, {}),
              [&](const std::shared_ptr<Daemon>&) { started.fetch_add(1); });
  testing::StderrCapture err;
  EXPECT_EQ(fleet.mount_pending(), 0u);
  ASSERT_TRUE(fleet.slot(0)->waits_on_time()) << err.text();
  std::vector<int64_t> sleeps;
  mount_retries(fleet, [&](int64_t s) {
    sleeps.push_back(s);
    // Without the app no key is handed down, so each round opens from the bare key again.
    back_to_bare_key(dir);
    if (sleeps.size() == 8) store_at(moto->port());  // it answers during the second five-minute wait
  });
  EXPECT_EQ(sleeps, (std::vector<int64_t>{2, 4, 8, 16, 30, 60, 300, 300}));
  EXPECT_FALSE(fleet.slot(0)->pending()) << err.text();
  EXPECT_EQ(started.load(), 1);
  EXPECT_EQ(err.count("done retrying"), 0u);
  EXPECT_EQ(err.count("1 drive(s) still waiting: Photos. Their store or credential did not answer, so they are tried "
                      "again in 60 s and then every 5 min"),
            1u)
      << err.text();
}

// A lease clock whose naps and sleeps never end: the lease worker an opening starts takes no
// step after its first lease, whatever rings it.
LeaseClock parked_lease_clock() {
  static auto* gate = new std::pair<std::mutex, std::condition_variable>();
  auto park = [] {
    std::unique_lock lock(gate->first);
    gate->second.wait(lock, [] { return false; });
  };
  LeaseClock clock = LeaseClock::real();
  clock.nap = [park](lease::LiveR2&, std::chrono::nanoseconds) {
    park();
    return false;
  };
  clock.sleep = [park](std::chrono::nanoseconds) { park(); };
  return clock;
}

TEST(OpenDrive, ALeaseThatDoesNotFitTheLayoutTheIndexPinsIsRefusedAtOpen) {
  const std::string kDriveId = "01hzzzzzzzzzzzzzzzzzzzzzzz";
  struct Case {
    const char* what;
    std::optional<uint64_t> layout;
    std::string scope;
    bool workspace;
    std::optional<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"a lease of no layout", std::nullopt, "object-read-write", false,
       "DOWNGRADE REFUSED: this Mac has seen drive " + kDriveId +
           " as layout 2, and the gateway now answers no layout with a object-read-write credential over d/" +
           kDriveId + "/; a drive's layout cannot change, so nothing will be shipped or published with it"},
      {"a layout-2 lease", uint64_t{2}, "object-read-only", true, std::nullopt},
  };
  for (const Case& c : cases) {
    testing::TempDir dir;
    std::string root = keyed_root(dir);
    dir.write("id", kDriveId);
    {
      auto pinning = index::Index::open(dir.join("index.sqlite"));
      ASSERT_TRUE(pinning.ok()) << pinning.error().display();
      ASSERT_TRUE(pinning->pin_layout_2().ok());
    }
    standin::Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = "http://127.0.0.1:9";
    opt.tokens = {"SESSION-TOKEN-open"};
    opt.storage_layout = c.layout;
    opt.scope = c.scope;
    opt.workspace = c.workspace;
    std::string why;
    // The parked lease worker holds the handover and a connection to the gateway for as long as
    // the process runs, so both are kept (a gateway stopped under a held connection waits it out).
    static auto* gateways = new std::vector<std::unique_ptr<standin::Standin>>();
    static auto* handovers = new std::vector<std::unique_ptr<Handover>>();
    standin::Standin* gw = gateways->emplace_back(standin::Standin::start(opt, &why)).get();
    ASSERT_TRUE(gw) << why;
    Handover* handover = handovers->emplace_back(std::make_unique<Handover>()).get();
    handover->hand("org-1", "SESSION-TOKEN-open");
    CredentialSource source{gw->base(), env::Settings::from_pairs({}), handover, parked_lease_clock()};

    testing::StderrCapture err;
    auto opened = open_drive(request_for(root), source);
    ASSERT_TRUE(opened.ok()) << c.what << ": " << opened.error();
    const Daemon& drive = **opened;
    ASSERT_TRUE(drive.live && drive.layout) << c.what;
    EXPECT_TRUE(drive.layout->pinned_layout_2()) << c.what;
    EXPECT_FALSE(drive.presence.value.off) << c.what << ": a leased drive has a control plane to ask";
    const std::string line = "pelkos-daemon: Photos: REFUSING A MISMATCHED CREDENTIAL: ";
    lease::Current current = drive.live->client();
    if (c.refusal) {
      EXPECT_EQ(err.count(line + *c.refusal), 1u) << c.what << "\n" << err.text();
      ASSERT_TRUE(std::holds_alternative<std::string>(current)) << c.what;
      EXPECT_EQ(std::get<std::string>(current), *c.refusal);
    } else {
      EXPECT_EQ(err.count(line), 0u) << c.what << "\n" << err.text();
      EXPECT_TRUE(std::holds_alternative<lease::Client>(current)) << c.what;
    }
  }
}

TEST(OpenDrive, TheVolumeSizeSetsTheDiskFloorAndTheRegistryStartsAtTheOpeningTime) {
  struct Case {
    std::optional<uint64_t> volume;
    uint64_t floor;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, 21474836480ull},
                                         {1000000000000ull, 21474836480ull + 20000000000ull},
                                         {4000000000000ull, 53687091200ull}}) {
    testing::TempDir dir;
    std::string root = keyed_root(dir);
    OpenRequest request = request_for(root);
    request.volume_bytes = c.volume;
    testing::StderrCapture err;
    const auto before = static_cast<uint64_t>(platform::wall_millis());
    auto opened = open_drive(request, no_credentials());
    const auto after = static_cast<uint64_t>(platform::wall_millis());
    ASSERT_TRUE(opened.ok()) << opened.error();
    Daemon& drive = **opened;
    {
      std::lock_guard hold(drive.cache->mu);
      EXPECT_EQ(drive.cache->stores.mac.floor, c.floor) << c.volume.value_or(0);
    }
    std::lock_guard hold(drive.opens.lock);
    EXPECT_GE(drive.opens.value.version(), before);
    EXPECT_LE(drive.opens.value.version(), after);
    // Just opened, every file may be written until the mounts have reported.
    EXPECT_TRUE(drive.opens.value.may_write(12345, opens::Clock::now()));
  }
}

// A layout-2 drive whose index is lost comes back from this Mac's own snapshots, in its workspace
// on the real store the stand-in leases, or, when an earlier build kept them under the drive
// prefix, from there.
TEST(OpenDrive, ALayoutTwoDrivesLostIndexComesBackFromThisMacsOwnSnapshots) {
  const std::string kDriveId = "01hzzzzzzzzzzzzzzzzzzzzzzz";
  const std::string kToken = "SESSION-TOKEN-open";  // the stand-in's device for it, naming its workspace
  std::string why;
  auto moto = testing::MotoServer::start(&why);
  ASSERT_TRUE(moto) << why;
  struct Case {
    std::string what;
    std::string prefix;  // where the drive's snapshot lies
  };
  const std::vector<Case> cases = {
      {"this Mac's workspace", "d/" + kDriveId + "/w/" + kToken + "/"},
      {"the drive prefix, where an earlier build kept it", "d/" + kDriveId + "/"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string bucket = "lost-layout-2-" + std::to_string(++n);
    ASSERT_TRUE(moto->create_bucket(bucket, &why)) << why;
    cipher::Key key;
    key.fill(0x07);
    {
      testing::TempDir source;
      ASSERT_TRUE(index::Index::open(source.join("index.sqlite")).ok());
      lease::R2Store store(
          std::make_shared<const s3::R2>("127.0.0.1:" + std::to_string(moto->port()), bucket, "k", "s"));
      snapshot::TakeOptions options;
      options.floor = 0;
      auto taken = snapshot::take(source.join("index.sqlite"), cipher::Cipher(key), store, c.prefix, 1'700'000'000,
                                  options);
      ASSERT_TRUE(taken.ok()) << taken.error().text();
    }
    testing::TempDir dir;
    std::string root = keyed_root(dir);
    dir.write("id", kDriveId);
    standin::Options opt;
    opt.db_path = dir.join("gateway.db");
    opt.store_endpoint = moto->endpoint();
    opt.bucket = bucket;
    opt.tokens = {kToken};
    opt.storage_layout = 2;
    opt.scope = "object-read-only";
    opt.workspace = true;
    // Kept for the process's life, as the parked lease worker holds them (see above).
    static auto* gateways = new std::vector<std::unique_ptr<standin::Standin>>();
    static auto* handovers = new std::vector<std::unique_ptr<Handover>>();
    standin::Standin* gw = gateways->emplace_back(standin::Standin::start(opt, &why)).get();
    ASSERT_TRUE(gw) << why;
    Handover* handover = handovers->emplace_back(std::make_unique<Handover>()).get();
    handover->hand("org-1", kToken);
    CredentialSource source{gw->base(), env::Settings::from_pairs({}), handover, parked_lease_clock()};

    testing::StderrCapture err;
    auto opened = open_drive(request_for(root), source);
    ASSERT_TRUE(opened.ok()) << opened.error() << "\n" << err.text();
    const Daemon& drive = **opened;
    ASSERT_TRUE(drive.rebuilt) << err.text();
    EXPECT_EQ(drive.rebuilt->rfind("rebuilt index from the drive's encrypted index snapshot (generation 1, ", 0), 0u)
        << *drive.rebuilt;
  }
}

}  // namespace
}  // namespace pelk::service
