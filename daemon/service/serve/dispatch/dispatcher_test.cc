/*
 * The dispatcher is run over a fleet of one serving and one pending drive, to check that scope,
 * slot state and operation number lead to the right answer. Some tests use the built-in handlers;
 * others put stubs in the table, because the serving drive here is a bare Daemon without a real
 * index. The sets of numbers below steer the sweeps: they say which scope an operation has and
 * which ones a sweep leaves out.
 */
#include "daemon/service/serve/dispatch/dispatcher.h"

#include <gtest/gtest.h>

#include <set>

#include "daemon/service/serve/wire/op_table.h"
#include "daemon/service/serve/dispatch/still_uploading.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::service {
namespace {

// The first test compares this set with the operation table in both directions, so an operation
// that is added or changes scope must be changed here too.
const std::set<int> kFleetOps = {6, 7, 8, 9, 15, 19, 31, 35, 36, 39, 47, 48, 50, 51, 52, 53, 54, 55, 56, 58, 60, 61, 66};
// Served by the tree operations, tested with them on real drives.
const std::set<int> kTreeOps = {2, 3, 11, 12, 13, 16, 17, 18, 24, 25, 32, 37, 40, 41, 43, 44, 57, 59};
// Left out of the sweep over drive operations, like kTreeOps.
const std::set<int> kTrashOps = {26, 27, 28, 29, 33, 34, 46};
// Served by the cache room operations, tested with them.
const std::set<int> kRoomOps = {6, 7, 38, 50, 52, 56};

// Slot 0 serving (drive "open"), slot 1 pending (drive "waiting").
class DispatchTest : public ::testing::Test {
 protected:
  DispatchTest()
      : fleet({{"", "open", dir.path(), {}}, {"", "waiting", dir.path(), {}}}, 64, 4,
              [this](const OpenRequest& r) -> Result<std::shared_ptr<Daemon>, OpenRefusal> {
                // The refusal text becomes the pending reason, which clients see after the slot's
                // name: "waiting: its key has not been handed over".
                if (r.name != "open") return Err(std::string("its key has not been handed over"));
                drive = std::make_shared<Daemon>();
                drive->name = r.name;
                drive->label = "Open Drive";
                return drive;
              }) {
    // The log is set up before the mount, with a clock fixed at 7. The capture lasts to the end of
    // the constructor and keeps the mount's lines out of the test output.
    configure_log({dir.path(), dir.join("daemon.log"), false, [] { return int64_t{7}; }});
    testing::StderrCapture quiet;
    fleet.mount_pending();
  }

  static wire::Request at(size_t position, uint8_t op, const std::vector<uint8_t>& body = {}) {
    // Static because the request keeps only a pointer to it, which must stay valid after this
    // function returns.
    static const wire::ProgressWriter progress = [](uint64_t, uint8_t) { return true; };
    wire::Request r;
    r.op = op;
    r.body = body;
    r.position = position;
    r.connection = 1;
    r.progress = &progress;
    return r;
  }
  // An unexpected success gives a text that matches no refusal, so a comparison fails with a
  // readable message.
  static std::string error_text(const wire::OpResult& r) { return r.ok() ? "(success)" : wire::text_of(r.error()); }

  // The order of these members matters: the fleet's initialiser reads dir and its opener assigns
  // drive, so both must be constructed before it.
  testing::TempDir dir;
  std::shared_ptr<Daemon> drive;
  Fleet fleet;
};

TEST_F(DispatchTest, TheTableHoldsEveryOperationWithItsScopeAndAppOnlySentence) {
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int op = 0; op < 256; ++op) {
    auto entry = find_op(static_cast<uint8_t>(op));
    bool known = (op >= 1 && op <= 62) || op == 66;
    ASSERT_EQ(entry.has_value(), known) << op;
    if (!entry) continue;
    EXPECT_EQ(entry->scope == Scope::Fleet, kFleetOps.count(op) == 1) << op;
  }
  struct AppOnly {
    uint8_t op;
    std::string_view sentence;
  } app_only[] = {
      {47, "only the PELK Drive app may seal a drive key or add a drive; this process is not it"},
      {48, "only the PELK Drive app may seal a drive key or add a drive; this process is not it"},
      {52, "only the PELK Drive app may check a disk for a drive's offline files; this process is not it"},
      {53, "only the PELK Drive app may move a drive's offline files; this process is not it"},
      {54, "only the PELK Drive app may let go of a drive's storage disk; this process is not it"},
      {55, "only the PELK Drive app may answer for a drive's storage disk; this process is not it"},
      {56, "only the PELK Drive app may set a drive's cache limit; this process is not it"},
      {61, "only the PELK Drive app may open a drive with a recovery key; this process is not it"},
  };
  // The count, 8 as listed, catches a reserved operation that is missing from the list; the loop
  // after it checks only the listed ones.
  size_t reserved = 0;
  for (int op = 1; op < 256; ++op) reserved += find_op(static_cast<uint8_t>(op)).value_or(OpEntry{}).app_only.empty() ? 0 : 1;
  EXPECT_EQ(reserved, std::size(app_only));
  for (const AppOnly& a : app_only) EXPECT_EQ(find_op(a.op)->app_only, a.sentence) << int(a.op);
  EXPECT_EQ(find_op(8)->constant, "OP_DRIVES");
  EXPECT_EQ(find_op(14)->client, "commitTo");
}

TEST_F(DispatchTest, UnknownOperationsOnAServingDrive) {
  Dispatcher d(fleet);
  struct Case {
    uint8_t op;
    const char* text;
  } cases[] = {{0, "unknown opcode 0x0"}, {63, "unknown opcode 0x3f"}, {64, "unknown opcode 0x40"},
               {65, "unknown opcode 0x41"}, {67, "unknown opcode 0x43"}, {255, "unknown opcode 0xff"}};
  // The numbers lie at the edges of the known ranges: 0 before 1 to 62, 63 to 65 between 62 and
  // 66, then 67 and the highest value.
  for (const Case& c : cases) {
    auto r = d.handle(at(0, c.op));
    ASSERT_FALSE(r.ok()) << int(c.op);
    EXPECT_EQ(wire::text_of(r.error()), c.text);
    EXPECT_EQ(wire::kind_of(r.error()), 0xFF);
    // On a pending drive the same request gets the pending reason instead.
    EXPECT_EQ(error_text(d.handle(at(1, c.op))), "waiting: its key has not been handed over");
  }
}

TEST_F(DispatchTest, FleetOperationsIgnoreTheSocketsSlotAndDriveOperationsNeedItServing) {
  Dispatcher d(fleet);
  auto caps = d.handle(at(1, 15));
  ASSERT_TRUE(caps.ok());
  // The whole word is compared, so a change to any capability bit must be made here as well.
  EXPECT_EQ(*caps, (std::vector<uint8_t>{0x00, 0x00, 0x01, 0x3F, 0xFF, 0xFF, 0xFF, 0xEF}));
  EXPECT_EQ(error_text(d.handle(at(1, 2))), "waiting: its key has not been handed over");
  // Position 3 has no slot. Operation 15 still answers because its path does not look at the slot,
  // while operation 2 fails on it.
  EXPECT_TRUE(d.handle(at(3, 15)).ok());
  EXPECT_EQ(error_text(d.handle(at(3, 2))), "no such drive on this daemon");
  const std::set<int> served = {8, 9, 15, 19, 31, 35, 36, 39, 47, 48, 58, 61};
  const std::set<int> served_open_reports = {21, 22, 23, 62};
  // An operation newly added to kFleetOps is expected to answer "not served yet" until it is put
  // in one of the skipped groups.
  for (int op : kFleetOps) {
    if (served.count(op)) continue;
    if (kRoomOps.count(op)) continue;
    if (op == 60 || op == 66) continue;  // served: other devices' uploads and files open elsewhere
    if (op == 54 || op == 55) continue;  // served: a storage disk leaving, and asked about
    if (op == 51 || op == 53) continue;  // served: a drive's store status, moving its offline files
    EXPECT_EQ(error_text(d.handle(at(1, static_cast<uint8_t>(op)))), not_served_yet(static_cast<uint8_t>(op))) << op;
  }
  // Drive operations with a handler refuse an empty body before anything else.
  const std::set<int> need_a_body = {1, 4, 30, 42};
  for (int op = 1; op <= 62; ++op) {
    if (kFleetOps.count(op)) continue;
    if (kTreeOps.count(op)) continue;
    if (kTrashOps.count(op)) continue;
    if (kRoomOps.count(op)) continue;
    // The pending check comes before the skips that follow, so it also covers operations whose
    // answer on the serving drive is not compared here.
    EXPECT_EQ(error_text(d.handle(at(1, static_cast<uint8_t>(op)))), "waiting: its key has not been handed over") << op;
    if (served_open_reports.count(op)) continue;
    if (op == 49) continue;  // served: it reads the drive's index, which this drive has none of
    if (op == 10 || op == 14 || op == 20) continue;  // the save operations are served: their bodies are checked first
    if (op == 5 || op == 45) {  // pinning and readiness refuse a body without its item first
      EXPECT_EQ(error_text(d.handle(at(0, static_cast<uint8_t>(op)))), "short body") << op;
      continue;
    }
    // With the groups as they stand, 1, 4, 30 and 42 get this far, and each must answer "short
    // body".
    EXPECT_EQ(error_text(d.handle(at(0, static_cast<uint8_t>(op)))), need_a_body.count(op) ? "short body" : not_served_yet(static_cast<uint8_t>(op))) << op;
  }
  // A serving slot gives the drive's label, a pending one its configured name, and a position
  // beyond the slots gives nothing.
  EXPECT_EQ(d.slot_name(0), "Open Drive");
  EXPECT_EQ(d.slot_name(1), "waiting");
  EXPECT_EQ(d.slot_name(2), std::nullopt);
}

TEST_F(DispatchTest, ADriveBeingBuiltIsNotServedButForOpenReportsAndEachServedRequestNotesItsTime) {
  Handlers h = Handlers::built_in();
  // The stub takes the place of the tree handler, so the drive can answer operation 2 without an
  // index.
  h.set_drive(2, [](Daemon&, const wire::Request&) -> wire::OpResult { return std::vector<uint8_t>{9}; });
  Dispatcher d(fleet, std::move(h));
  drive->converging.store(true);
  EXPECT_EQ(error_text(d.handle(at(0, 2))),
            "Open Drive: this drive's index is being built from the drive's heads (it was empty here), and it is not "
            "served until that completes");
  // The refused request must leave no time behind, which holds because the index check comes
  // before note_request().
  EXPECT_FALSE(drive->last_request.value.has_value());
  EXPECT_TRUE(d.handle(at(0, 15)).ok());
  // A mount's open-file report is taken all the same (session 7 holds file 9 for reading), so the
  // registry is live the moment the drive is offered.
  const std::vector<uint8_t> report = {0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 9, 1, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_TRUE(d.handle(at(0, 21, report)).ok());
  {
    std::lock_guard hold(drive->opens.lock);
    EXPECT_EQ(drive->opens.value.holders(9, std::chrono::steady_clock::now()).size(), 1u);
  }
  drive->converging.store(false);
  // Read before the request, so the noted time cannot be earlier on a steady clock.
  auto before = std::chrono::steady_clock::now();
  ASSERT_TRUE(d.handle(at(0, 2)).ok());
  ASSERT_TRUE(drive->last_request.value.has_value());
  EXPECT_GE(*drive->last_request.value, before);
}

TEST_F(DispatchTest, EveryDriveOperationThatHitsAnUploadHoldAnswersTheStillUploadingRefusal) {
  Handlers h = Handlers::built_in();
  for (int op = 1; op <= 62; ++op) {
    if (kFleetOps.count(op)) continue;
    // Each drive operation fails with the index's own wording, where the marker
    // "uploading-elsewhere" sits inside a longer text with class Metadata. The answer must carry
    // the refusal's own kind, class and sentence instead.
    h.set_drive(static_cast<uint8_t>(op), [](Daemon&, const wire::Request&) -> wire::OpResult {
      return Err(wire::OpError(wire::Sentence{"index: sqlite: uploading-elsewhere (19)", ops::FailureClass::Metadata}));
    });
  }
  h.set_fleet(60, [](Fleet&, const wire::Request&) -> wire::OpResult {
    return Err(wire::OpError(wire::Sentence{"uploading-elsewhere", ops::FailureClass::Metadata}));
  });
  Dispatcher d(fleet, std::move(h));
  // Eight bytes, so that operation 42 passes the dispatcher's length check and reaches its stub.
  std::vector<uint8_t> id(8, 0);
  for (int op = 1; op <= 62; ++op) {
    if (kFleetOps.count(op)) continue;
    auto r = d.handle(at(0, static_cast<uint8_t>(op), id));
    ASSERT_FALSE(r.ok()) << op;
    EXPECT_EQ(wire::kind_of(r.error()), 0xF6) << op;
    EXPECT_EQ(wire::class_of(r.error()), ops::FailureClass::AppCompat) << op;
    EXPECT_EQ(wire::text_of(r.error()),
              "That file is still uploading from another device, so it cannot be changed, moved or deleted until the "
              "upload finishes.");
  }
  // Other failures pass through as they are.
  auto other = worded(wire::OpError(wire::Refusal{"not on this Mac", ops::FailureClass::Transport, 0xFA}));
  EXPECT_EQ(wire::kind_of(other), 0xFA);
  EXPECT_EQ(wire::class_of(other), ops::FailureClass::Transport);
  EXPECT_EQ(wire::text_of(other), "not on this Mac");
}

TEST_F(DispatchTest, PresenceReadsItsItemIdAndAFailedRecoveryIsLogged) {
  Handlers h = Handlers::built_in();
  // Declared before the dispatcher because the stub writes to it by reference.
  size_t seen = 0;
  h.set_drive(42, [&](Daemon&, const wire::Request& r) -> wire::OpResult {
    seen = r.body.size();
    return std::vector<uint8_t>{};
  });
  h.set_fleet(61, [](Fleet&, const wire::Request&) -> wire::OpResult {
    return Err(wire::OpError(wire::Sentence{"a recovery carried no drives"}));
  });
  Dispatcher d(fleet, std::move(h));
  // Seven bytes are refused before the stub runs. Nine get through, and the stub sees all nine:
  // the dispatcher checks the length but does not trim the body.
  EXPECT_EQ(error_text(d.handle(at(0, 42, std::vector<uint8_t>(7)))), "short body");
  EXPECT_TRUE(d.handle(at(0, 42, std::vector<uint8_t>(9))).ok());
  EXPECT_EQ(seen, 9u);
  // The capture starts just before the recovery, so the single counted line belongs to it. The
  // request names the pending slot, which a fleet operation ignores.
  testing::StderrCapture err;
  EXPECT_EQ(error_text(d.handle(at(1, 61))), "a recovery carried no drives");
  EXPECT_EQ(err.count("pelkos-daemon: OP_RECOVER refused: a recovery carried no drives. Nothing on this Mac was changed"), 1u);
}

}  // namespace
}  // namespace pelk::service
