// The transfer retry against the built pelkos-daemon, its drive on a tmpfs of its own and its
// object store holding every block read, so a download stays in flight: the row the daemon reports
// for a kept file, made online only, is asked for again through its drive's own socket and comes
// back; a drive that is not served sends nothing. Needs root (the tmpfs).
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/models/testing/served_save.h"
#include "app/models/testing/stored_daemon.h"
#include "app/models/transfer.h"
#include "app/spine/daemon/drive_records.h"
#include "app/views/tray/model/transfer_retry.h"
#include "platform/desktop/app_log.h"
#include "platform/paths.h"
#include "testing/eventually.h"
#include "testing/varied_bytes.h"

namespace pelk::app::views {
namespace {

class RetryServed : public ::testing::Test {
 protected:
  void SetUp() override {
    auto prepared = stored.prepare(PELKOS_DAEMON_PATH);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    places = platform::Places::for_home(stored.served->home());
    ASSERT_TRUE(places.claim_group().ok());
    auto started = stored.served->start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_unique<DaemonClient>(stored.served->drive_socket(), 30);
    fleet = std::make_unique<DaemonClient>(stored.served->fleet_socket(), 30);
  }
  bool pin(uint64_t id, bool keep) { return models::testing::pinThroughDaemon(*drive, id, keep); }
  std::optional<std::vector<models::Transfer>> transfers() {
    auto r = fleet->request(DaemonOp::transfers, models::kTransfersWithReasons);
    return r.ok() ? models::decodeTransfers(*r) : std::nullopt;
  }
  std::optional<models::Transfer> rowOf(uint64_t id) {
    if (auto rows = transfers()) {
      for (const models::Transfer& row : *rows)
        if (row.fileID == id) return row;
    }
    return std::nullopt;
  }

  models::testing::StoredDaemon stored;
  platform::Places places = platform::Places::for_home("/");
  std::unique_ptr<DaemonClient> drive;
  std::unique_ptr<DaemonClient> fleet;
};

TEST_F(RetryServed, ADownloadAskedForAgainOnItsDrivesSocket) {
  std::string why;
  const uint64_t id = models::testing::saveThroughDaemon(*drive, stored.served->stage_dir() + "/film.staged", "film.mov",
                                                         pelk::testing::varied(3'000'000, 1), why);
  ASSERT_NE(id, 0u) << why << stored.served->log();
  ASSERT_TRUE(pelk::testing::eventually([&] {
    auto rows = transfers();
    return rows && rows->empty();
  })) << stored.served->log();
  // Shipped, then freed from this device: keeping it offline downloads it, and no block comes.
  ASSERT_TRUE(pin(id, false));
  {
    std::lock_guard hold(stored.store.mu);
    stored.store.hold_reads = true;
  }
  ASSERT_TRUE(pin(id, true));
  std::optional<models::Transfer> row;
  ASSERT_TRUE(pelk::testing::eventually([&] { return (row = rowOf(id)).has_value(); })) << stored.served->log();
  ASSERT_FALSE(row->isUpload());

  // Made online only again, the download leaves the report; the retry of the row brings it back.
  ASSERT_TRUE(pin(id, false));
  ASSERT_TRUE(pelk::testing::eventually([&] { return !rowOf(id); })) << stored.served->log();
  std::vector<std::string> lines;
  auto previous = desktop::setLogSink([&](std::string_view l) { lines.emplace_back(l); });
  const RetryPlaces where{fleet.get(), places.group()};
  retryTransfer(*row, where);
  // A drive of another name (one no longer served) is not asked.
  models::Transfer gone = *row;
  gone.drive = "Gone";
  retryTransfer(gone, where);
  desktop::setLogSink(std::move(previous));
  EXPECT_EQ(lines, (std::vector<std::string>{
                       "pelkDrive[host] default: try again on " + row->path,
                       "pelkDrive[host] error: try again on " + row->path + " sent nothing: 0 served drive(s) are named Gone"}));
  EXPECT_TRUE(pelk::testing::eventually([&] { return rowOf(id).has_value(); })) << stored.served->log();
}

}  // namespace
}  // namespace pelk::app::views
