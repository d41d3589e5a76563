// Deletes, renames, the Trash and free space against the built daemon.
#include <gtest/gtest.h>

#include <fstream>

#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "smb/adapter/backend/backend_fixture.h"
#include "smb/adapter/file/icon_item.h"
#include "testing/daemon_client.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

constexpr uint8_t kOpDelete = 12;
constexpr uint8_t kOpRoom = 38;
constexpr uint8_t kOpTrashList = 26;
constexpr uint8_t kOpRename = 13;
constexpr uint8_t kOpVersions = 33;

class Removal : public BackendFixture {
 protected:
  bool exists(const std::string& text) {
    auto located = run(backend_->locate(path(text)));
    return located.ok() && located->second.has_value();
  }
  uint64_t id_of(const std::string& text) { return run(backend_->locate(path(text)))->second->id; }
  // The drive's trash as the daemon lists it (op 26), asked on the drive's socket as the app asks
  // it: each retained item's id and path.
  std::vector<std::pair<uint64_t, std::string>> trash() {
    Bytes ask;
    wire::put_u64(ask, 1000);
    wire::put_text(ask, "/");
    auto reply = pelk::testing::daemon_request(daemon_.drive_socket(), kOpTrashList, ask);
    std::vector<std::pair<uint64_t, std::string>> out;
    EXPECT_TRUE(reply.ok() && reply->reply.kind == wire::kSuccess) << (reply.ok() ? reply->text() : reply.error());
    if (!reply.ok()) return out;
    wire::Body in(reply->reply.body);
    (void)in.u64();
    (void)in.u8();
    const uint32_t n = in.u32().value_or(0);
    for (uint32_t i = 0; i < n; ++i) {
      auto entry = wire::read_trash(in);
      EXPECT_TRUE(entry.ok());
      if (!entry.ok()) break;
      out.emplace_back(entry->id, entry->path);
    }
    return out;
  }
};

// An editor's save over the share: the new bytes written to a temporary name, then renamed over
// the file with replacement, as a client's rename over an existing name asks. The file keeps its
// old content as its earlier version, and the drive's trash gains nothing.
TEST_F(Removal, ASaveByRenameOverTheShareLeavesAVersionNotATrashItem) {
  start();
  put("notes.txt", "first");
  const uint64_t first = id_of("notes.txt");
  std::ofstream(support_.join("saved.txt")) << "second";
  auto said = smbclient("put saved.txt .notes.txt.swp; rename .notes.txt.swp notes.txt -f");
  ASSERT_EQ(said.status, 0) << said.out;
  EXPECT_NE(id_of("notes.txt"), first);
  EXPECT_EQ(drive_bytes(id_of("notes.txt")), "second");
  EXPECT_EQ(trash(), (std::vector<std::pair<uint64_t, std::string>>{}));

  Bytes ask;
  wire::put_u64(ask, 10);
  wire::put_text(ask, "/notes.txt");
  auto reply = pelk::testing::daemon_request(daemon_.drive_socket(), kOpVersions, ask);
  ASSERT_TRUE(reply.ok() && reply->reply.kind == wire::kSuccess) << (reply.ok() ? reply->text() : reply.error());
  wire::Body in(reply->reply.body);
  (void)in.u64();
  (void)in.u8();
  std::vector<uint64_t> versions;
  for (uint32_t n = in.u32().value_or(0); n > 0; --n) {
    auto v = wire::read_version(in);
    ASSERT_TRUE(v.ok());
    versions.push_back(v->id);
  }
  EXPECT_EQ(versions, (std::vector<uint64_t>{id_of("notes.txt"), first}));
}

TEST_F(Removal, SmbclientMakesRenamesAndRemoves) {
  start();
  put("old.txt", "content");
  const uint64_t id = id_of("old.txt");
  ASSERT_EQ(share_->seen->base(0, "old.txt").value_or(SeenVersion{}).item, id);
  auto said = smbclient("mkdir Box; rename old.txt Box\\new.txt; ls Box\\*");
  ASSERT_EQ(said.status, 0) << said.out;
  EXPECT_NE(said.out.find("new.txt"), std::string::npos) << said.out;
  EXPECT_FALSE(exists("old.txt"));
  // What this share saw of the file moved with it; the old name keeps no copy.
  EXPECT_FALSE(share_->seen->base(0, "old.txt"));
  EXPECT_EQ(share_->seen->base(id_of("Box"), "new.txt").value_or(SeenVersion{}).item, id);
  said = smbclient("rm Box\\new.txt; rmdir Box");
  ASSERT_EQ(said.status, 0) << said.out;
  EXPECT_FALSE(exists("Box"));
  // A delete sends the file to the drive's trash, never away.
  const auto trashed = trash();
  EXPECT_TRUE(std::ranges::any_of(trashed,
                                  [&](const auto& e) { return e.first == id && e.second.ends_with("new.txt"); }))
      << ::testing::PrintToString(trashed);
}

TEST_F(Removal, ANonEmptyFolderIsNotDeletedAndNoDeleteIsAsked) {
  start();
  mkdir("full");
  put("full/kept.txt", "x");
  const uint64_t deletes = proxy_->requests(kOpDelete);
  EXPECT_EQ(run(backend_->unlink(path("full"))).error().kind(), SmbError::NotEmpty);
  EXPECT_EQ(proxy_->requests(kOpDelete), deletes);
  EXPECT_TRUE(exists("full/kept.txt"));
}

TEST_F(Removal, WithoutOnlyIfEmptyNoFolderIsDeleted) {
  start(kDaemonEnforcesOnlyIfEmpty);
  mkdir("empty");
  pelk::testing::StderrCapture err;
  EXPECT_EQ(run(backend_->unlink(path("empty"))).error().kind(), SmbError::AccessDenied);
  EXPECT_EQ(err.count("pelkos-smb: refusing to delete folder " + std::to_string(id_of("empty")) +
                      ": this daemon does not report that it enforces only_if_empty, so a delete could cascade"),
            1u);
  EXPECT_TRUE(exists("empty"));
}

TEST_F(Removal, AMoveUnderTrashesSendsTheItemToTheDrivesTrash) {
  start();
  // The client makes the Trash folders before it moves anything there.
  mkdir(".Trashes");
  mkdir(".Trashes/501");
  put("gone.txt", "bye");
  mkdir("stuffed");
  put("stuffed/a.txt", "a");
  EXPECT_TRUE(run(backend_->rename(path("gone.txt"), path(".Trashes/501/gone.txt"), false)).ok());
  EXPECT_FALSE(exists("gone.txt"));
  if (share_->capabilities & kDaemonRetainsDeletes) {
    EXPECT_TRUE(run(backend_->rename(path("stuffed"), path(".Trashes/501/stuffed"), false)).ok());
    EXPECT_FALSE(exists("stuffed"));
  }
}

TEST_F(Removal, WithoutRetainedDeletesAFullFolderIsNotTrashed) {
  start(kDaemonRetainsDeletes);
  mkdir(".Trashes");
  mkdir(".Trashes/501");
  mkdir("stuffed");
  put("stuffed/a.txt", "a");
  pelk::testing::StderrCapture err;
  EXPECT_EQ(run(backend_->rename(path("stuffed"), path(".Trashes/501/stuffed"), false)).error().kind(),
            SmbError::AccessDenied);
  EXPECT_EQ(err.count("pelkos-smb: refusing to trash folder"), 1u);
  EXPECT_TRUE(exists("stuffed/a.txt"));
}

TEST_F(Removal, RenamesJudgeOnlyNewNames) {
  start();
  put("plan.docx", "p");
  EXPECT_TRUE(run(backend_->rename(path("plan.docx"), path("PLAN.docx"), true)).ok());
  EXPECT_TRUE(exists("PLAN.docx"));
  // "Plan?.docx", the question mark as the system's client writes it.
  EXPECT_EQ(run(backend_->rename(path("PLAN.docx"), path("Plan\xEF\x80\xA5.docx"), false)).error().kind(),
            SmbError::NameInvalid);
  EXPECT_TRUE(exists("PLAN.docx"));
  std::ifstream in(refusals_file());
  std::string line;
  ASSERT_TRUE(std::getline(in, line));
  EXPECT_NE(line.find("\t" + daemon_.drive_id() + "\tPlan\xEF\x80\xA5.docx"), std::string::npos) << line;
}

// No rename replaces a folder, and the share's root moves nowhere: both are answered as a volume
// answers them, never as a failed device.
TEST_F(Removal, RenamesOntoAFolderAndOfTheRootAreRefusedAsAVolumeRefusesThem) {
  start();
  put("a.txt", "a");
  mkdir("Full");
  put("Full/inside.txt", "i");
  mkdir("Empty");
  const uint64_t a = id_of("a.txt");
  for (const char* folder : {"Full", "Empty"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(run(backend_->rename(path("a.txt"), path(folder), true)).error().kind(), SmbError::Exists);
    auto by_id = run(backend_->rename_id(a, path(folder), true));
    ASSERT_TRUE(by_id.has_value());
    EXPECT_EQ(by_id->error().kind(), SmbError::Exists);
  }
  EXPECT_TRUE(exists("Full/inside.txt"));
  EXPECT_EQ(id_of("a.txt"), a);
  auto root = run(backend_->rename_id(0, path("Elsewhere"), false));
  ASSERT_TRUE(root.has_value());
  EXPECT_EQ(root->error().kind(), SmbError::AccessDenied);
  EXPECT_EQ(run(backend_->rename(path(""), path("Elsewhere"), false)).error().kind(), SmbError::AccessDenied);
}

TEST_F(Removal, ARenameByIdOntoAnotherItemNeedsTheReplaceFlag) {
  start();
  put("a.txt", "a");
  put("b.txt", "b");
  const uint64_t a = id_of("a.txt");
  auto refused = run(backend_->rename_id(a, path("b.txt"), false));
  ASSERT_TRUE(refused.has_value());
  EXPECT_EQ(refused->error().kind(), SmbError::Exists);
  auto replaced = run(backend_->rename_id(a, path("b.txt"), true));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_TRUE(replaced->ok()) << replaced->error().display();
  EXPECT_EQ(id_of("b.txt"), a);
  EXPECT_FALSE(exists("a.txt"));
}

// A save of b.txt still on its way to the drive when another item is moved onto it by id with
// replace: the save ends first, and the move comes after it.
TEST_F(Removal, ARenameByIdWithReplaceSettlesTheTargetsLandingFirst) {
  start();
  put("a.txt", "a");
  put("b.txt", "b");
  const uint64_t a = id_of("a.txt");
  const uint64_t b = id_of("b.txt");
  // The daemon's answer to the save's commit is held back, so the save is still landing when the
  // rename arrives.
  auto landing = still_landing("b.txt", b, "b, saved again");
  ASSERT_TRUE(landing);
  const uint64_t renames = proxy_->requests(kOpRename);
  auto replaced = run(backend_->rename_id(a, path("b.txt"), true));
  ASSERT_TRUE(replaced.has_value());
  EXPECT_TRUE(replaced->ok()) << replaced->error().display();
  EXPECT_NE(landing->outcome().get().state, LandingOutcome::StillLanding) << "the move did not wait for the save";
  EXPECT_EQ(proxy_->requests(kOpRename), renames + 1);
  EXPECT_FALSE(link_->landing(b));
  EXPECT_EQ(id_of("b.txt"), a);
}

TEST_F(Removal, DeletesByIdAndTheirPreview) {
  start();
  mkdir("dir");
  put("dir/f.txt", "f");
  const uint64_t dir = id_of("dir");
  const uint64_t file = id_of("dir/f.txt");
  auto preview = run(backend_->can_unlink_id(dir));
  ASSERT_TRUE(preview.has_value());
  EXPECT_EQ(preview->error().kind(), SmbError::NotEmpty);
  auto removed = run(backend_->unlink_id(file, 0));
  ASSERT_TRUE(removed.has_value());
  EXPECT_TRUE(removed->ok());
  EXPECT_TRUE(run(backend_->can_unlink_id(dir))->ok());
  EXPECT_EQ(run(backend_->can_unlink_id(kIconId))->error().kind(), SmbError::AccessDenied);
}

TEST_F(Removal, FreeSpaceIsAskedOnceForCallsCloseTogether) {
  start();
  const uint64_t asked = proxy_->requests(kOpRoom);
  auto first = run(backend_->free_space());
  auto second = run(backend_->free_space());
  ASSERT_TRUE(first.has_value());
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(first->total_bytes, 0u);
  EXPECT_EQ(proxy_->requests(kOpRoom) - asked, 1u);
}

TEST_F(Removal, SavesStillLandingTakeTheirBytesOffTheFreeSpace) {
  start();
  auto room = run(link_->free_bytes());
  ASSERT_TRUE(room.has_value());
  const uint64_t owed = room->available + 1'000'000'000;
  link_->landings().lock()->operator[](999'999).push_back(std::make_shared<Landing>("never-landing", owed));
  auto reported = run(backend_->free_space());
  link_->landings().lock()->erase(999'999);
  ASSERT_TRUE(reported.has_value());
  EXPECT_EQ(reported->total_bytes, room->capacity);
  EXPECT_EQ(reported->free_bytes, 0u);
}

// A landing still owes what the daemon does not hold of it yet: its size less the prefix the
// daemon confirmed staged or the commit reported, whichever is further; stages merely offered do
// not count.
TEST_F(Removal, ALandingsOwedBytesAreWhatTheDaemonDoesNotHoldYet) {
  start();
  auto room = run(link_->free_bytes());
  ASSERT_TRUE(room.has_value());
  const uint64_t size = room->available / 2;
  const uint64_t part = size / 4;
  struct Case {
    const char* what;
    uint64_t offered, staged, committed;
    uint64_t owed;
  };
  for (const Case& c : std::initializer_list<Case>{
           {"nothing delivered", 0, 0, 0, size},
           {"offered, not staged", size, 0, 0, size},
           {"staged in part", 3 * part, part, 0, size - part},
           {"committed further than staged", size, part, 2 * part, size - 2 * part},
           {"staged whole", size, size, 0, 0},
       }) {
    auto stager = std::make_shared<Locked<Stager>>(1);
    {
      auto held = stager->lock();
      held->offered_end = c.offered;
      held->staged_end = c.staged;
      held->commit_progress->raise(c.committed);
    }
    link_->landings().lock()->operator[](999'999).push_back(std::make_shared<Landing>("landing", size, stager));
    auto reported = run(backend_->free_space());
    link_->landings().lock()->erase(999'999);
    ASSERT_TRUE(reported.has_value()) << c.what;
    auto now = run(link_->free_bytes());
    ASSERT_TRUE(now.has_value()) << c.what;
    EXPECT_EQ(reported->free_bytes, now->available - c.owed) << c.what;
  }
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
