// A folder's keep-offline or online-only change against a service that cannot set a folder at
// once, one that has gone silent, and the built pelkos-daemon.
#include <gtest/gtest.h>

#include "app/views/main-window/model/folder_residency.h"
#include "app/models/items/testing/testing_items.h"
#include "daemon/service/serve/wire/put.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::app::views {
namespace {

// A drive service that answers the capability word it is given, or fails.
struct StandIn : DaemonRequesting {
  std::optional<uint64_t> word;
  mutable int asked = 0;
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView) const override {
    ++asked;
    if (op != DaemonOp::capabilities || !word) return Err(DaemonError{DaemonError::notConnected});
    Bytes out;
    wire::put_u64(out, *word);
    return out;
  }
};

const std::string kTooOld =
    "Dailies is a folder, and this drive\u2019s service is too old to set a folder at once. Restart PELK DRIVE to "
    "update it.";

TEST(FolderResidencyRefusal, AStandInWithoutTheBitAndASilentOne) {
  const MWItem folder = testing::folderItem(3, "Dailies");
  StandIn old;
  old.word = 0xFFFFFFFFFFFFFFFFull & ~CAP_READINESS;
  EXPECT_EQ(folderResidencyRefusal(folder, old), kTooOld);
  StandIn silent;
  EXPECT_EQ(folderResidencyRefusal(folder, silent), kTooOld);
  StandIn current;
  current.word = CAP_READINESS;
  EXPECT_EQ(folderResidencyRefusal(folder, current), std::nullopt);
  // A file is never refused, and the service is not even asked.
  EXPECT_EQ(folderResidencyRefusal(testing::fileItem(4, "a.mov"), old), std::nullopt);
  EXPECT_EQ(old.asked, 1);
}

TEST(FolderResidencyRefusal, NoneAgainstTheBuiltDaemon) {
  smb::adapter::testing::ServedDaemon served(PELKOS_DAEMON_PATH);
  auto started = served.start();
  ASSERT_TRUE(started.ok()) << started.error();
  EXPECT_EQ(folderResidencyRefusal(testing::folderItem(3, "Dailies"), DaemonClient(served.drive_socket(), 30)),
            std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views
