// The operation table against the daemon's own: every opcode the client sends is one the daemon
// knows, and no two cases share one.
#include <gtest/gtest.h>

#include <set>

#include "app/spine/daemon/daemon_op.h"
#include "daemon/service/serve/wire/op_table.h"

namespace pelk::app {
namespace {

TEST(DaemonOpTable, EveryOpcodeIsTheDaemonsAndNoneTwice) {
  std::set<uint8_t> seen;
  for (size_t i = 0; i < kDaemonOpCount; ++i) {
    const uint8_t op = daemonOpcodeTable[i];
    EXPECT_TRUE(service::find_op(op).has_value()) << "position " << i << " opcode " << int(op);
    EXPECT_TRUE(seen.insert(op).second) << "opcode " << int(op) << " twice";
  }
  EXPECT_EQ(static_cast<size_t>(DaemonOp::trashRestoreTo) + 1, kDaemonOpCount);
}

TEST(DaemonOpTable, CasesKeepTheirPositions) {
  // A few anchors where the case order and the opcode order part ways.
  EXPECT_EQ(opcode(DaemonOp::readiness), 45);
  EXPECT_EQ(opcode(DaemonOp::cacheStatus), 6);
  EXPECT_EQ(opcode(DaemonOp::del), 12);
  EXPECT_EQ(opcode(DaemonOp::storeAway), 55);
  EXPECT_EQ(opcode(DaemonOp::openElsewhere), 66);
  EXPECT_EQ(opcode(DaemonOp::trashRestoreTo), 46);
}

}  // namespace
}  // namespace pelk::app
