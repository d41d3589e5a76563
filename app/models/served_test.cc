// The models against the built pelkos-daemon over a temporary home, its object store a fault store
// that keeps what is put and can hold uploads and downloads in flight: the transfers poll, the
// landings beside it, the disk room and drive space of the cache status, the limit checks, the
// online-only outcome, and the default budget the daemon starts on.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/account/testing/qt_loop.h"
#include "app/models/cache_limit.h"
#include "app/models/default_budget.h"
#include "app/models/disk_room.h"
#include "app/models/storage_texts.h"
#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/models/transfer_lines.h"
#include "app/models/transfers.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/board/landings_format.h"
#include "smb/adapter/testing/fault_proxy.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/daemon_client.h"
#include "testing/eventually.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"
#include "testing/varied_bytes.h"
#include "tools/fault-store/keeping_store.h"

namespace pelk::app::models {
namespace {

using pelk::app::testing::replyText;
using account::testing::guiApp;
using account::testing::spinUntil;
using smb::adapter::testing::FaultProxy;
using smb::adapter::testing::ServedDaemon;
using pelk::testing::varied;

constexpr int64_t kSecond = 1'000'000'000;
constexpr uint64_t kGB = 1'000'000'000;
constexpr uint8_t kTransfersOp = 19;

class ServedModels : public ::testing::Test {
 protected:
  void SetUp() override {
    guiApp();
    // The daemon judges its room by the disk its drive is on, so the drive is on a disk of the
    // test's own, far above every floor whatever the machine's own disk has free.
    auto prepared = stored.prepare(PELKOS_DAEMON_PATH);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    places = platform::Places::for_home(served->home());
    ASSERT_TRUE(places.claim_group().ok());
  }
  void start() {
    auto started = served->start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_unique<DaemonClient>(served->drive_socket(), 30);
  }
  uint64_t save(const std::string& name, const std::string& content) {
    std::string why;
    const uint64_t id =
        testing::saveThroughDaemon(*drive, served->stage_dir() + "/" + name + ".staged", name, content, why);
    EXPECT_NE(id, 0u) << why << served->log();
    return id;
  }
  Result<Bytes, DaemonError> pin(uint64_t id, bool keep) {
    Bytes body;
    wire::put_u64(body, id);
    wire::put_u8(body, keep ? 1 : 0);
    return drive->request(DaemonOp::pin, body);
  }
  std::optional<std::vector<Transfer>> transfers() {
    auto r = fleet.request(DaemonOp::transfers, kTransfersWithReasons);
    return r.ok() ? decodeTransfers(*r) : std::nullopt;
  }
  void poll(Transfers& model) {
    QFuture<void> task = model.start();
    ASSERT_TRUE(spinUntil([&] { return task.isFinished(); }));
  }
  Transfers::Clock clock() {
    return {[this] { return now; }, [] { return int64_t{1'700'000'000'000}; }};
  }

  testing::StoredDaemon stored;
  faultstore::KeepingStore& store = stored.store;
  std::unique_ptr<ServedDaemon>& served = stored.served;
  platform::Places places = platform::Places::for_home("/");
  std::unique_ptr<DaemonClient> drive;
  DaemonClient fleet{"", 30};
  int64_t now = 1000 * kSecond;
};

TEST_F(ServedModels, AnUploadHeldByTheStoreAndADownloadAsTheModelShowsThem) {
  start();
  fleet = DaemonClient(served->fleet_socket(), 30);
  // A file shipped to the store and then freed from this device, so keeping it offline downloads it.
  const std::string downBytes = varied(3'000'000, 1);
  const uint64_t down = save("film.mov", downBytes);
  ASSERT_NE(down, 0u);
  ASSERT_TRUE(pelk::testing::eventually([&] {
    auto rows = transfers();
    return rows && rows->empty();
  })) << served->log();
  auto freed = pin(down, false);
  ASSERT_TRUE(freed.ok()) << replyText(freed);
  auto freedResult = OnlineOnlyResult::read(*freed);
  ASSERT_TRUE(freedResult);
  EXPECT_GT(freedResult->freed, 0u);
  EXPECT_EQ(onlineOnlyLine("film.mov", *freedResult, false).find("Freed "), 0u);

  {
    std::lock_guard hold(store.mu);
    store.hold_puts = true;
    store.hold_reads = true;
  }
  const uint64_t up = save("notes.txt", varied(200'000, 2));
  ASSERT_NE(up, 0u);
  ASSERT_TRUE(pin(down, true).ok());

  const std::string board = places.support() + "/landings";
  Transfers model(&fleet, board, clock());
  poll(model);
  ASSERT_TRUE(model.answered()) << model.note();
  ASSERT_EQ(model.rows().size(), 2u) << served->log();
  const Transfer* upRow = nullptr;
  const Transfer* downRow = nullptr;
  for (const Transfer& row : model.rows()) (row.fileID == up ? upRow : downRow) = &row;
  ASSERT_TRUE(upRow && downRow);
  EXPECT_EQ(upRow->drive, "work");  // the drive's label
  EXPECT_EQ(upRow->path, "/notes.txt");
  EXPECT_EQ(upRow->owed, 200'000u);
  ASSERT_TRUE(upRow->stop);
  EXPECT_EQ(downRow->fileID, down);
  EXPECT_EQ(downRow->owed, 0u);
  EXPECT_LT(downRow->local, downRow->size);
  ASSERT_TRUE(downRow->stop);
  EXPECT_EQ(model.summaryLine(), "1 up, 200 KB owed \u00B7 1 down");
  EXPECT_EQ(detailLine(*upRow, "Data"), "200 KB of 200 KB to go \u00B7 measuring");

  // A rate once the first sample is 4.0 s old, none at 3.9 s.
  now += 3'900'000'000;
  poll(model);
  for (const Transfer& row : model.rows()) EXPECT_FALSE(row.bytesPerSecond) << row.path;
  now += 100'000'000;
  poll(model);
  for (const Transfer& row : model.rows()) EXPECT_EQ(row.bytesPerSecond, std::optional<double>(0.0)) << row.path;
  for (const Transfer& row : model.rows()) {
    if (row.fileID == up) {
      EXPECT_EQ(detailLine(row, "Data"), "200 KB of 200 KB to go \u00B7 waiting to upload");
    }
  }
  // More owed than before: the upload's rate starts over.
  const std::string staged = served->stage_dir() + "/more.staged";
  ASSERT_TRUE(platform::replace_file(staged, varied(500'000, 3)).ok());
  Bytes over;
  wire::put_u64(over, 0);
  wire::put_text(over, "notes.txt");
  wire::put_text(over, staged);
  ASSERT_TRUE(drive->request(DaemonOp::commit, over).ok());
  now += 5 * kSecond;
  poll(model);
  for (const Transfer& row : model.rows()) {
    if (row.path != "/notes.txt") continue;
    EXPECT_EQ(row.fileID, up);
    EXPECT_EQ(row.owed, 500'000u);
    EXPECT_FALSE(row.bytesPerSecond);
  }

  // Making the held upload online only keeps what waits to go.
  uint64_t notes = 0;
  for (const Transfer& row : model.rows()) notes = row.path == "/notes.txt" ? row.fileID : notes;
  auto kept = pin(notes, false);
  ASSERT_TRUE(kept.ok()) << replyText(kept);
  auto result = OnlineOnlyResult::read(*kept);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->freed, 0u);
  EXPECT_GT(result->waiting, 0u);
  EXPECT_EQ(onlineOnlyLine("notes.txt", *result, false).find("Nothing of notes.txt could be cleared. Kept "), 0u);

  // Other devices' uploads and files open elsewhere decode (none: no control plane).
  auto elsewhere = fleet.request(DaemonOp::uploads);
  ASSERT_TRUE(elsewhere.ok()) << replyText(elsewhere);
  EXPECT_EQ(decodeUploadsElsewhere(*elsewhere), std::vector<UploadFromElsewhere>{});
  auto open = fleet.request(DaemonOp::openElsewhere);
  ASSERT_TRUE(open.ok()) << replyText(open);
  EXPECT_EQ(PresenceAnswer::decode(*open), PresenceAnswer{});
  EXPECT_TRUE(model.elsewhere().empty());
  EXPECT_EQ(model.openElsewhere(), PresenceAnswer{});
}

TEST_F(ServedModels, LandingsBesideTheDaemonAndTheDaemonGone) {
  start();
  fleet = DaemonClient(served->fleet_socket(), 30);
  {
    std::lock_guard hold(store.mu);
    store.hold_puts = true;
  }
  const uint64_t up = save("report.pages", varied(100'000, 4));
  ASSERT_NE(up, 0u);
  // The board as the SMB server writes it: a landing of the same file, and two others.
  std::string board;
  auto line = [&](uint64_t id, std::string name, smb::adapter::RowState state, uint64_t done) {
    smb::adapter::BoardRow row;
    row.name = std::move(name);
    row.state = state;
    row.total = 100'000;
    smb::adapter::append_landings_line(board, smb::adapter::BoardKey{"work", id, ""}, row, done);
  };
  line(up, "report.pages", smb::adapter::RowState::Finishing, 50'000);
  line(up + 1000, "draft.pages", smb::adapter::RowState::Full, 10'000);
  line(up + 1001, "gone.pages", smb::adapter::RowState::Kept, 100'000);
  const std::string boardPath = places.support() + "/landings";
  ASSERT_TRUE(platform::replace_file(boardPath, board).ok());

  std::vector<std::string> lines;
  auto previous = desktop::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  Transfers model(&fleet, boardPath, clock());
  poll(model);
  ASSERT_EQ(model.rows().size(), 3u);
  EXPECT_FALSE(model.rows()[0].landing);  // the daemon's row wins
  EXPECT_EQ(model.rows()[1].landing->state, LandingLine::State::full);
  EXPECT_EQ(model.rows()[2].landing->state, LandingLine::State::kept);
  EXPECT_EQ(model.summaryLine(), "2 up, 200 KB owed");  // the kept copy counts neither way
  std::set<std::string> told;
  EXPECT_EQ(freshLandingNotices(model.rows(), told).size(), 2u);

  served->kill();
  poll(model);
  poll(model);
  desktop::setLogSink(std::move(previous));
  EXPECT_FALSE(model.answered());
  ASSERT_EQ(model.rows().size(), 3u);
  for (const Transfer& row : model.rows()) EXPECT_TRUE(row.landing) << row.path;
  EXPECT_EQ(model.note(), kNotConnected);
  EXPECT_EQ(lines, std::vector<std::string>{"pelkDrive[host] error: transfers request failed: notConnected"});
}

TEST_F(ServedModels, AFailedPollSaysHowOldTheListIs) {
  start();
  auto proxy = FaultProxy::start(served->home() + "/proxy.sock", served->fleet_socket());
  ASSERT_TRUE(proxy.ok()) << proxy.error();
  DaemonClient through((*proxy)->path(), 30);
  std::vector<std::string> lines;
  auto previous = desktop::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  Transfers model(&through, std::nullopt, clock());
  (*proxy)->set(kTransfersOp, FaultProxy::Fault::CloseAfterRequest);
  poll(model);
  (*proxy)->clear(kTransfersOp);
  poll(model);
  EXPECT_EQ(model.note(), kNothingMoving);
  EXPECT_TRUE(model.samples().empty());
  (*proxy)->set(kTransfersOp, FaultProxy::Fault::CloseAfterRequest);
  now += 12'700'000'000;
  poll(model);
  desktop::setLogSink(std::move(previous));
  EXPECT_EQ(model.note(), kNothingMoving);
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "pelkDrive[host] error: transfers request failed: shortRead; keeping the last list (never "
                       "answered) and asking again next poll",
                       "pelkDrive[host] error: transfers request failed: shortRead; keeping the last list (12 s old) "
                       "and asking again next poll"}));
}

// The offset of the disk-room record in a cache-status reply: after the budget, resident, pinned
// and kept-file figures, the roots and executable texts, and the cap and room figures.
size_t roomOffset(BodyView reply) {
  WireReader in(reply);
  for (int i = 0; i < 4; ++i) in.u64();
  in.text();
  in.text();
  in.u64();
  in.u64();
  return in.cursor();
}

TEST_F(ServedModels, TheDaemonStartsOnTheDefaultBudgetAndTellsItsRoom) {
  std::vector<std::string> log;
  writeDefaultBudget(places.config(), [&](const std::string& l) { log.push_back(l); });
  EXPECT_TRUE(log.empty());
  auto written = platform::read_file(places.config());
  ASSERT_TRUE(written.ok());
  const auto mib = configValue(kBudgetLine, configLines(*written));
  ASSERT_TRUE(mib);
  start();
  fleet = DaemonClient(served->fleet_socket(), 30);
  EXPECT_EQ(served->log().find("so every account on this Mac"), std::string::npos) << served->log();
  ASSERT_NE(save("a.bin", varied(300'000, 5)), 0u);

  auto status = fleet.request(DaemonOp::cacheStatus);
  ASSERT_TRUE(status.ok()) << replyText(status);
  EXPECT_EQ(readWireU64(*status, 0), static_cast<uint64_t>(*mib) * 1'048'576);
  const size_t at = roomOffset(*status);
  auto room = DiskRoom::read(*status, at);
  ASSERT_TRUE(room);
  auto stats = volumeRoom(served->drive_root());
  ASSERT_TRUE(stats);
  EXPECT_GT(room->free, 0u);
  EXPECT_EQ(room->state, DiskRoom::State::normal);
  ASSERT_TRUE(room->limitPath);
  EXPECT_EQ(room->limitPath->find(served->drive_root()), 0u) << *room->limitPath;
  const std::string line = DiskRoom::summaryLine(*room, diskDisplayName(std::nullopt), std::nullopt, 0, kGB);
  EXPECT_EQ(line.find("Using 0 GB of 1 GB. "), 0u) << line;
  auto drives = DriveSpace::readAll(*status, at);
  ASSERT_TRUE(drives);
  ASSERT_EQ(drives->count(served->drive_id()), 1u);
  EXPECT_GE(drives->at(served->drive_id()).resident, 300'000u);
  EXPECT_GE(drives->at(served->drive_id()).waiting, 0u);

  // The limit check, and what a daemon without it answers.
  auto cap = CacheLimit::readCap(fleet.request(DaemonOp::largestCacheLimit, CacheLimit::capRequest(1)));
  ASSERT_TRUE(cap.figures);
  EXPECT_GE(cap.figures->first, 0u);
  EXPECT_EQ(CacheLimit::decide(1, 0, cap).apply.has_value(), cap.figures->first >= kGB);
  auto unknown = pelk::testing::daemon_request(served->fleet_socket(), 0xEE);
  ASSERT_TRUE(unknown.ok()) << unknown.error();
  const DaemonError tooOld = errorOfStatus(unknown->reply.kind, unknown->text());
  const CacheLimit::CapAnswer old = CacheLimit::readCap(Err(tooOld));
  EXPECT_TRUE(old.unsupported) << tooOld.description();
  EXPECT_EQ(CacheLimit::decide(500, 0, old), CacheLimit::Decision::applying(500));

  // A drive's own limit: a daemon from a build tree answers it to the installed application alone,
  // and its refusal reads as one, with the daemon's sentence.
  for (uint64_t limit : {kGB, uint64_t{0}}) {
    auto answer = DriveLimit::Answer::read(
        fleet.request(DaemonOp::driveLimit, DriveLimit::request(served->drive_id(), limit)));
    EXPECT_EQ(answer, (DriveLimit::Answer{DriveLimit::Answer::Kind::refused, 0,
                                          "only the PELK Drive app may set a drive's cache limit; this process is "
                                          "not it"}));
  }
}

}  // namespace
}  // namespace pelk::app::models
