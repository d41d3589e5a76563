// The client and its decoders against the built pelkos-daemon, serving two drives over a temporary
// home: what each operation answers, decoded as the application decodes it.
#include <gtest/gtest.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "app/spine/daemon/cache_clear.h"
#include "app/spine/daemon/daemon_client.h"
#include "app/spine/daemon/drive_records.h"
#include "app/spine/daemon/file_records.h"
#include "app/spine/daemon/search_drive.h"
#include "app/spine/daemon/store_wire.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/paths.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/bare_key.h"
#include "testing/child_program.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::app {
namespace {

using pelk::app::testing::replyText;
using smb::adapter::testing::ServedDaemon;

// Gives each test a daemon serving two drives: the served daemon's own root, labelled Work, and a
// sibling directory named second. Both drives are on disk before the daemon starts. The two
// clients talk to different sockets: fleet asks about the daemon as a whole, drive about the files
// of the Work drive.
class Served : public ::testing::Test {
 protected:
  void SetUp() override {
    // Cuts the last path component, so a root of /h/drives/work gives /h/drives and the second
    // drive lands beside the first.
    const std::string drives = served.drive_root().substr(0, served.drive_root().rfind('/'));
    second = drives + "/second";
    ASSERT_EQ(::mkdir(second.c_str(), 0700), 0);
    ASSERT_TRUE(pelk::testing::bare_drive_key(second, 's'));
    // This drive is listed under its label, while the second, given none, is listed under its
    // directory's name.
    write(served.drive_root() + "/label", "Work");
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = DaemonClient(served.drive_socket(), 30);  // known once the daemon has opened the drive
  }
  static void write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

  // A file saved into the drive's root through the daemon's whole-file commit.
  uint64_t save(const std::string& name, const std::string& content) {
    // The content goes to a file in the stage directory, and the commit request carries only that
    // file's path.
    const std::string staged = served.stage_dir() + "/" + name + ".staged";
    write(staged, content);
    Bytes body;
    wire::put_u64(body, 0);
    wire::put_text(body, name);
    wire::put_text(body, staged);
    auto r = drive.request(DaemonOp::commit, body);
    EXPECT_TRUE(r.ok()) << replyText(r) << served.log();
    // A refusal, or a reply too short for an id, gives 0, so callers test for nonzero. The check
    // above is an EXPECT because a fatal assertion cannot be used in a function that returns a
    // value.
    return r.ok() && r->size() >= 8 ? readWireU64(*r, 0) : 0;
  }

  // Declared ahead of fleet because members are initialised in declaration order and fleet's
  // initialiser asks this one for its socket path.
  ServedDaemon served{PELKOS_DAEMON_PATH};
  std::string second;
  DaemonClient fleet{served.fleet_socket(), 30};
  DaemonClient drive{"", 30};

};

// Checks the capability bits, then what the fleet socket says of both drives while nothing has
// gone wrong: no conflicts, no refusals, no refused publications and no save running.
TEST_F(Served, CapabilitiesAndTheFleetAnswers) {
  DaemonClient f(served.fleet_socket(), 30);
  EXPECT_TRUE(f.supports(CAP_SEARCH));
  EXPECT_TRUE(f.supports(CAP_READINESS));
  EXPECT_TRUE(f.supports(CAP_NAMES_TO_FIX));
  EXPECT_FALSE(f.supports(0x10));

  // Both drives, once the second has finished opening.
  std::optional<std::vector<DriveInfo>> list;
  // The list is asked for again until both drives are in it, since the daemon can answer before
  // the second is open. The last decoded answer stays in list for the checks below.
  ASSERT_TRUE(pelk::testing::eventually([&] {
    auto r = f.request(DaemonOp::drives);
    list = r.ok() ? decodeDriveList(*r) : std::nullopt;
    return list && list->size() == 2;
  })) << served.log();
  // Keyed by name so that the checks do not depend on the order the daemon lists the drives in.
  std::map<std::string, DriveInfo> byName;
  for (const DriveInfo& d : *list) byName[d.name] = d;
  ASSERT_TRUE(byName.count("Work")) << (*list)[0].name << " " << (*list)[1].name;
  ASSERT_TRUE(byName.count("second")) << (*list)[0].name << " " << (*list)[1].name;
  for (const auto& [name, d] : byName) {
    EXPECT_TRUE(d.journal) << name;
    EXPECT_EQ(d.conflicts, (DriveInfo::Conflicts{0, "", ""})) << name;
    EXPECT_FALSE(d.disk) << name;
  }
  EXPECT_EQ(byName["Work"].id, served.drive_id());
  // The label changes while the daemon runs, and the very next list must already carry it. The
  // drive is matched by id, which a rename leaves alone.
  write(served.drive_root() + "/label", "Renamed");
  auto again = decodeDriveList(*f.request(DaemonOp::drives));
  ASSERT_TRUE(again);
  bool renamed = false;
  for (const DriveInfo& d : *again) renamed |= d.id == served.drive_id() && d.name == "Renamed";
  EXPECT_TRUE(renamed);

  auto reach = f.request(DaemonOp::reach);
  ASSERT_TRUE(reach.ok()) << replyText(reach);
  auto reaches = decodeReachList(*reach);
  ASSERT_TRUE(reaches);
  ASSERT_EQ(reaches->size(), 2u);
  for (const auto& [name, r] : *reaches) {
    // Neither drive has credentials in this temporary home, so both report unconfigured, and
    // detail() must turn that state into the sentence a person reads.
    EXPECT_EQ(r.state, Reach::State::unconfigured) << name;
    EXPECT_EQ(r.detail(), "No backend credentials. Sign in in Account to reach the rest of this drive.");
  }

  auto tallies = f.request(DaemonOp::refusals);
  ASSERT_TRUE(tallies.ok()) << replyText(tallies);
  auto decoded = decodeRefusalTallies(*tallies);
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->size(), 2u);
  for (const auto& [name, t] : *decoded) EXPECT_EQ(t, (Refusals{0, 0, std::nullopt, ""})) << name;

  // Four bytes hold a u32 count and no row; the decoders below must read that as an empty list
  // rather than as a failure.
  for (DaemonOp op : {DaemonOp::refusedPublications, DaemonOp::saving}) {
    auto r = f.request(op);
    ASSERT_TRUE(r.ok()) << replyText(r);
    EXPECT_EQ(r->size(), 4u);
  }
  EXPECT_EQ(decodeRefusedPublications(*f.request(DaemonOp::refusedPublications))->size(), 0u);
  EXPECT_EQ(decodeU64Pairs(*f.request(DaemonOp::saving))->size(), 0u);
}

// Thirteen names match and one does not, so a page of twelve leaves a match over. The page must
// therefore be full, and its cursor must be the id of its last hit.
TEST_F(Served, SearchGivesTheFirstTwelveInAscendingId) {
  for (int i = 0; i < 13; ++i) ASSERT_NE(save("match-" + std::to_string(i) + ".txt", "x"), 0u);
  ASSERT_NE(save("other.txt", "x"), 0u);
  const SearchOutcome outcome = searchDrive(drive.request(DaemonOp::capabilities), drive, "match", 0, 0, 12);
  ASSERT_EQ(outcome.kind, SearchOutcome::found) << outcome.text;
  ASSERT_EQ(outcome.hits.size(), 12u);
  // Strictly ascending ids also rule out the same file appearing twice.
  for (size_t i = 1; i < outcome.hits.size(); ++i) EXPECT_LT(outcome.hits[i - 1].fileID, outcome.hits[i].fileID);
  EXPECT_EQ(outcome.next, outcome.hits.back().fileID);
  for (const SearchHit& h : outcome.hits) EXPECT_EQ(h.name.rfind("match-", 0), 0u) << h.name;
}

// Follows one file through its history, where each step needs the one before: two saves make two
// versions, the older is restored in place and then as a copy. A second file is then deleted and
// brought back from the trash.
TEST_F(Served, VersionsRestoresAndTheTrash) {
  const uint64_t id = save("notes.txt", "first");
  ASSERT_NE(id, 0u);
  // The second save lands as a new file renamed over the first, which the drive keeps as a version.
  const uint64_t second = save("notes.txt.tmp", "second!");
  Bytes over;
  wire::put_u64(over, second);
  wire::put_u64(over, 0);
  wire::put_text(over, "notes.txt");
  auto renamed = drive.request(DaemonOp::rename, over);
  ASSERT_TRUE(renamed.ok()) << replyText(renamed);
  auto versions = drive.request(DaemonOp::versions, versionsRequest("/notes.txt", 5000));
  ASSERT_TRUE(versions.ok()) << replyText(versions);
  auto list = decodeVersions(*versions);
  ASSERT_TRUE(list);
  // The newest comes first. Entry 0 is the file now in place, with the second save's id, the 7
  // bytes of "second!" and no displaced time; entry 1 is the retained first save, 5 bytes long,
  // with an expiry.
  ASSERT_EQ(list->versions.size(), 2u);
  EXPECT_EQ(list->versions[0].flags & 1, 1);
  EXPECT_EQ(list->versions[0].size, 7u);
  EXPECT_EQ(list->versions[0].displaced, 0u);
  EXPECT_EQ(list->versions[0].id, second);
  EXPECT_EQ(list->versions[1].size, 5u);
  EXPECT_EQ(list->versions[1].id, id);
  EXPECT_NE(list->versions[1].expires, 0u);

  auto restored = drive.request(DaemonOp::restoreVersion, idAndLabelRequest(list->versions[1].id, "test, now"));
  ASSERT_TRUE(restored.ok()) << replyText(restored);
  auto made = decodeRestored(*restored);
  ASSERT_TRUE(made);
  EXPECT_EQ(made->path, "/notes.txt");

  // A retained version restored as a copy onto a taken name comes back under another.
  auto now = decodeVersions(*drive.request(DaemonOp::versions, versionsRequest("/notes.txt", 5000)));
  // At least two, not exactly two, because this list was asked for after the restore, which may
  // have added a version. The copy below needs a retained one at index 1.
  ASSERT_TRUE(now && now->versions.size() >= 2);
  auto copy = drive.request(DaemonOp::trashRestoreTo, restoreToRequest(now->versions[1].id, "/notes.txt", "test"));
  ASSERT_TRUE(copy.ok()) << replyText(copy);
  auto placed = decodeRestored(*copy);
  ASSERT_TRUE(placed);
  EXPECT_NE(placed->path, "/notes.txt");

  // Delete, list the trash, restore where it was.
  const uint64_t gone = save("gone.txt", "bye");
  Bytes del;
  wire::put_u64(del, gone);
  auto deleted = drive.request(DaemonOp::del, del);
  ASSERT_TRUE(deleted.ok()) << replyText(deleted);
  Bytes ask;
  wire::put_u64(ask, 1000);
  wire::put_text(ask, "/");
  auto trash = decodeTrashList(*drive.request(DaemonOp::trashList, ask));
  ASSERT_TRUE(trash);
  const Retained* item = nullptr;
  // Keeps the last entry whose path matches. The pointer leads into trash, so that list must
  // outlive its use.
  for (const Retained& r : trash->items) item = r.path == "/gone.txt" ? &r : item;
  ASSERT_TRUE(item);
  EXPECT_EQ(item->size, 3u);
  // The id to restore comes from the trash listing, not from the earlier save.
  auto back = drive.request(DaemonOp::trashRestore, idAndLabelRequest(item->fileID, "test"));
  ASSERT_TRUE(back.ok()) << replyText(back);
  EXPECT_EQ(decodeTrashRestored(*back), "/gone.txt");
}

// Asks the drive socket about one saved file, then the fleet socket about caches and storage, with
// requests that must be refused among them. A refusal by the daemon is told by the kind
// daemonError, and its text is the daemon's own.
TEST_F(Served, ReadinessMetadataAndRefusals) {
  const uint64_t id = save("ready.txt", "content");
  ASSERT_TRUE(drive.supports(CAP_READINESS));
  // A body of one id alone serves both the readiness and the metadata request.
  Bytes ask;
  wire::put_u64(ask, id);
  auto readiness = drive.request(DaemonOp::readiness, ask);
  ASSERT_TRUE(readiness.ok()) << replyText(readiness);
  EXPECT_GT(readiness->size(), 65u);
  auto r = decodeReadiness(*readiness);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->files, 1u);

  auto meta = drive.request(DaemonOp::metadata, ask);
  ASSERT_TRUE(meta.ok()) << replyText(meta);
  EXPECT_EQ(nameFromMetadata(*meta), "ready.txt");
  // An id that no file has must come back as the daemon's refusal, not as an empty reply.
  Bytes unknown;
  wire::put_u64(unknown, 999999);
  auto none = drive.request(DaemonOp::metadata, unknown);
  ASSERT_FALSE(none.ok());
  EXPECT_EQ(none.error().kind, DaemonError::daemonError);

  auto cleared = fleet.request(DaemonOp::clearCache, clearCacheRequest(std::string("no-such-drive")));
  ASSERT_FALSE(cleared.ok());
  EXPECT_EQ(cleared.error().kind, DaemonError::daemonError);
  // Searching backwards from position 0 can match only at the start, so this compares a prefix and
  // leaves the rest of the text free.
  EXPECT_EQ(cleared.error().text.rfind("no drive called ", 0), 0u) << cleared.error().text;
  // With no drive named the request covers the whole fleet, so the result must list both drives.
  auto all = fleet.request(DaemonOp::clearCache, clearCacheRequest(std::nullopt));
  ASSERT_TRUE(all.ok()) << replyText(all);
  auto result = decodeCacheCleared(*all);
  ASSERT_TRUE(result);
  EXPECT_EQ(result->drives.size(), 2u);

  auto freeing = freeingStatus(served.fleet_socket());
  ASSERT_TRUE(freeing);
  EXPECT_FALSE(freeing->running);

  // The fleet socket speaks for both drives, so the body has to name the one that is meant.
  auto status = fleet.request(DaemonOp::storeStatus, StoreWire::storeStatusRequest(served.drive_id()));
  ASSERT_TRUE(status.ok()) << replyText(status);
  auto decodedStatus = StoreWire::Status::decode(*status);
  ASSERT_TRUE(decodedStatus);
  EXPECT_FALSE(decodedStatus->moving);

  // A request the daemon grants only to the app's own process, with the start of the refusal it
  // gives others. The test process is not the app, so each row must be refused with the sentence
  // for its own operation.
  struct AppOnly {
    DaemonOp op;
    Bytes payload;
    std::string text;
  };
  const AppOnly asks[] = {
      {DaemonOp::storeCheck, StoreWire::storeCheckRequest(served.drive_id(), "/tmp"),
       "only the PELK Drive app may check a disk for a drive's offline files; this process is not it"},
      {DaemonOp::storeMove, StoreWire::moveRequest(served.drive_id(), "/tmp", false),
       "only the PELK Drive app may move a drive's offline files; this process is not it"},
      {DaemonOp::storeAway, StoreWire::storeAwayRequest(served.drive_id(), true),
       "only the PELK Drive app may answer for a drive's storage disk; this process is not it"},
  };
  for (const AppOnly& a : asks) {
    auto refused = fleet.request(a.op, a.payload);
    ASSERT_FALSE(refused.ok());
    EXPECT_EQ(refused.error().kind, DaemonError::daemonError);
    EXPECT_EQ(refused.error().text.rfind(a.text, 0), 0u) << refused.error().text;
  }
}

// A Unix socket address has room for only about a hundred bytes of path, 108 on Linux, so a
// 120-byte path does not fit in one. The client must still reach the daemon there, and must leave
// the process in the working directory it started in.
TEST(ServedLongHome, ConnectsUnderA120BytePathAndKeepsTheWorkingDirectory) {
  pelk::testing::TempDir base{"long"};
  // Pad the home so that the fleet socket's path is exactly 120 bytes.
  const size_t bare = platform::Places::for_home(base.path() + "/h").daemon_socket().size();
  // Past 120 the unsigned subtraction below would wrap and ask for an enormous name.
  ASSERT_LT(bare, 120u);
  // The measured home already ends in one h, hence the extra 1: if bare is 80, 41 letters replace
  // that one and add the 40 bytes still needed.
  const std::string home = base.path() + "/" + std::string(120 - bare + 1, 'h');
  const platform::Places places = platform::Places::for_home(home);
  ASSERT_EQ(places.daemon_socket().size(), 120u);
  ASSERT_EQ(::mkdir(home.c_str(), 0700), 0);
  const std::string drives = home + "/drives";
  const std::string root = drives + "/work";
  const std::string stage = home + "/stage";
  // The order matters: mkdir does not create parents, and root lies inside drives.
  for (const std::string& d : {drives, root, stage}) ASSERT_EQ(::mkdir(d.c_str(), 0700), 0);
  ASSERT_TRUE(pelk::testing::bare_drive_key(root, 'k'));
  const pid_t pid = pelk::testing::spawn_program(
      {PELKOS_DAEMON_PATH},
      {"HOME=" + home, "PATH=/usr/bin:/bin", "PELKOS_STAGE_DIRS=" + stage, "PELKOS_DRIVES_DIR=" + drives}, home,
      home + "/daemon.err");
  ASSERT_GT(pid, 0);
  // Taken before the client first connects, for the comparison at the end.
  char before[PATH_MAX];
  ASSERT_TRUE(::getcwd(before, sizeof before));
  DaemonClient client(places.daemon_socket(), 5);
  // Polled because the daemon needs time to open its socket. The result is stored and checked only
  // after the kill and the wait, so a client that never connects still leaves no daemon running
  // and no zombie behind.
  const bool answered = pelk::testing::eventually([&] { return client.supports(CAP_SEARCH); });
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  EXPECT_TRUE(answered);
  char after[PATH_MAX];
  ASSERT_TRUE(::getcwd(after, sizeof after));
  EXPECT_STREQ(before, after);
}

}  // namespace
}  // namespace pelk::app
