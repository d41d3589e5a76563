// Deletes, renames, the Trash and free space against the built daemon.
#include <gtest/gtest.h>

#include <fstream>

#include "smb/adapter/backend/backend_fixture.h"
#include "smb/adapter/file/icon_item.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

constexpr uint8_t kOpDelete = 12;
constexpr uint8_t kOpRoom = 38;

class Removal : public BackendFixture {
 protected:
  bool exists(const std::string& text) {
    auto located = run(backend_->locate(path(text)));
    return located.ok() && located->second.has_value();
  }
  uint64_t id_of(const std::string& text) { return run(backend_->locate(path(text)))->second->id; }
};

TEST_F(Removal, SmbclientMakesRenamesAndRemoves) {
  start();
  put("old.txt", "content");
  auto said = smbclient("mkdir Box; rename old.txt Box\\new.txt; ls Box\\*");
  ASSERT_EQ(said.status, 0) << said.out;
  EXPECT_NE(said.out.find("new.txt"), std::string::npos) << said.out;
  EXPECT_FALSE(exists("old.txt"));
  said = smbclient("rm Box\\new.txt; rmdir Box");
  ASSERT_EQ(said.status, 0) << said.out;
  EXPECT_FALSE(exists("Box"));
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

}  // namespace
}  // namespace pelk::smb::adapter::testing
