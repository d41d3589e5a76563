// Keeping a save aside for the person, and copying a save still landing: which slot a kept copy
// takes, what its note says (and that the daemon reads it as owing nothing), that a failed move
// leaves no note behind, and whether the disk could clone.
#include "smb/adapter/scratch/keep_aside.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <variant>

#include "daemon/service/write/stage_files/kept_note.h"
#include "daemon/service/write/stage_files/note.h"
#include "daemon/service/write/stage_files/owes.h"
#include "smb/adapter/scratch/clone.h"
#include "smb/adapter/scratch/scratch_fixture.h"
#include "testing/log_capture.h"
#include "testing/loop_disk.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_scratch;
namespace stage_files = service::stage_files;

class KeepAsideTest : public PoolTest {
 protected:
  // Takes the stem itself, since most sources here are files the tests name: "save", 3 and ".part"
  // give "{process id}-save-3.part".
  std::string slot_name(std::string_view stem, int n, std::string_view extension) const {
    return pid_text() + "-" + std::string(stem) + "-" + std::to_string(n) + std::string(extension);
  }
};

TEST_F(KeepAsideTest, ASlotWithEitherNameTakenIsPassedOver) {
  const std::string source = tmp.write("jkmnpqrs/save.part", "kept bytes");
  // Slots 0 and 1 are taken by bytes without a note and slot 2 by a note without bytes, so the
  // first slot with both names free is 3.
  tmp.write("jkmnpqrs/recovery/" + slot_name("save", 0, ".part"), "another save");
  tmp.write("jkmnpqrs/recovery/" + slot_name("save", 1, ".part"), "another save");
  tmp.write("jkmnpqrs/recovery/" + slot_name("save", 2, ".txt"), "a lone note");

  auto kept = keep_aside(source, recovery, "save.doc", 42, kUnreadableParagraph);
  ASSERT_TRUE(kept.ok()) << kept.error().text;
  EXPECT_EQ(*kept, recovery + "/" + slot_name("save", 3, ".part"));
  EXPECT_FALSE(exists(source));
  EXPECT_EQ(read(*kept), "kept bytes");
  // The lone note in slot 2 is neither overwritten nor given bytes that it does not describe.
  EXPECT_EQ(read(recovery + "/" + slot_name("save", 2, ".txt")), "a lone note");

  const std::string note = recovery + "/" + slot_name("save", 3, ".txt");
  // 10 is the length of "kept bytes", measured at the source before the move.
  EXPECT_EQ(read(note), stage_files::kept_note("save.doc", 42, 10, kUnreadableParagraph));
  auto parsed = stage_files::parse_note(read(note));
  ASSERT_TRUE(std::holds_alternative<stage_files::Kept>(parsed));
  EXPECT_EQ(std::get<stage_files::Kept>(parsed).file, std::optional<uint64_t>(42));
  // Kept for the person: it owes the drive nothing.
  EXPECT_FALSE(stage_files::owes(note, 42, kDrive));
}

TEST_F(KeepAsideTest, ALineFeedInTheNameStaysOnTheNotesFirstLine) {
  const std::string source = tmp.write("jkmnpqrs/save.part", "x");
  // The line feed and the 0x7f byte each become one space, which gives "two lines .txt". The
  // missing file id is written as 0, and the source "x" is 1 byte long.
  auto kept = keep_aside(source, recovery, "two\nlines\x7f.txt", std::nullopt, "");
  ASSERT_TRUE(kept.ok());
  const std::string text = read(recovery + "/" + slot_name("save", 0, ".txt"));
  EXPECT_TRUE(text.starts_with("kept for you: two lines .txt\nfile id 0, 1 bytes\n")) << text;
}

TEST_F(KeepAsideTest, AMoveThatFailsTakesItsNoteAway) {
  // The source does not exist, which comes out only at the move: its size reads as 0, the note for
  // slot 0 is written, the move fails with ENOENT, and the note is taken away again.
  auto kept = keep_aside(folder + "/gone.part", recovery, "gone.doc", 1, "");
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().code, ENOENT) << kept.error().text;
  EXPECT_TRUE(names_in(recovery).empty());
}

TEST_F(KeepAsideTest, WithEverySlotTakenTheSaveStays) {
  const std::string source = tmp.write("jkmnpqrs/save.part", "x");
  // Notes alone fill the slots here; no ".part" is needed for a slot to count as taken.
  for (int n = 0; n < kRecoverySlots; ++n) tmp.write("jkmnpqrs/recovery/" + slot_name("save", n, ".txt"), "");
  auto kept = keep_aside(source, recovery, "save.doc", 1, "");
  ASSERT_FALSE(kept.ok());
  EXPECT_EQ(kept.error().text, "no free name in recovery/");
  EXPECT_EQ(read(source), "x");
}

TEST_F(KeepAsideTest, KeepingForThePersonSaysTheDriveHasNoFile) {
  auto s = copy("letter.doc", "dear");
  const std::string path = s->path();
  testing::StderrCapture err;
  auto kept = keep_for_person(*s);
  ASSERT_TRUE(kept.ok()) << kept.error().text;
  EXPECT_EQ(read(*kept), "dear");
  // The pool chose this copy's file name, so the stem comes from the path saved before the move.
  const std::string stem = std::filesystem::path(path).stem().string();
  // The paragraph is spelled out instead of being fetched from nowhere_to_land_paragraph, so a
  // change of its wording shows up here. 42 is the file id the copy carries and 4 the length of
  // "dear".
  EXPECT_EQ(read(recovery + "/" + slot_name(stem, 0, ".txt")),
            stage_files::kept_note("letter.doc", 42, 4,
                                   "This save has nowhere to land: the drive has no file 42, not even in its Trash. It "
                                   "was emptied from the\nTrash, or the save was made on a drive this Mac no longer "
                                   "has. PELK will not try it again.\n"));
  EXPECT_EQ(err.lines(), std::vector<std::string>{"pelkos-smb: KEPT the save of letter.doc at " + *kept +
                                                  ": the drive has no file 42 to land it on, so it is never tried "
                                                  "again; the app lists it for the person"});
}

// A btrfs image on a loop device, mounted at {parent}/{name}; unmounted (and its device freed) when
// it goes. Empty path when btrfs cannot be made or mounted here.
class CloneTest : public ::testing::Test {
 protected:
  // A skip in SetUp also keeps the test body from running, so neither disk test tries to mount
  // without root.
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "mounting a disk needs root";
  }
  pelk::testing::TempDir tmp{"clone"};

  // `folder` must lie on the disk under test, since source and destination are both made in it.
  // `said` is the sentence clone_or_copy answers with, which tells a clone from a full copy. A
  // failed ASSERT leaves only this helper, not the test that called it.
  void expect_copy(const std::string& folder, std::string_view said) {
    const std::string bytes(300'000, 'b');
    const std::string source = folder + "/landing.part";
    const std::string destination = folder + "/landing.clone";
    ASSERT_TRUE(platform::replace_file(source, bytes).ok());
    auto copied = clone_or_copy(source, destination);
    ASSERT_TRUE(copied.ok()) << copied.error().text;
    EXPECT_EQ(*copied, said);
    EXPECT_EQ(read(destination), bytes);
    // Never onto an existing file.
    auto again = clone_or_copy(source, destination);
    // The destination already holds the very same bytes, and the second call is still refused with
    // EEXIST.
    ASSERT_FALSE(again.ok());
    EXPECT_EQ(again.error().code, EEXIST);
  }
};

TEST_F(CloneTest, Ext4CannotCloneSoTheCopyIsWhole) {
  // A 64 MiB image. Nothing catches an exception here, so an ext4 disk that cannot be made fails
  // the test, where btrfs below is only skipped.
  auto disk = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, tmp.path(), "ext4", 64 << 20);
  expect_copy(disk.path(), "copied whole, because this disk cannot clone");
}

TEST_F(CloneTest, BtrfsClones) {
  // Declared outside the try block so that the disk is still mounted when expect_copy runs after
  // it; the image is 256 MiB.
  std::optional<pelk::testing::MountedDisk> disk;
  try {
    disk.emplace(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::btrfs, tmp.path(), "btrfs", 256 << 20));
  } catch (const std::exception& e) {
    GTEST_SKIP() << "btrfs could not be made or mounted on this machine: " << e.what();
  }
  expect_copy(disk->path(), "cloned");
}

TEST(CloneOrCopy, APathWithANulByteIsRefused) {
  pelk::testing::TempDir tmp("clone");
  const std::string source = tmp.write("a.part", "x");
  // The length 4 keeps the NUL byte and the "c" after it; without it the string would end at "/b".
  auto refused = clone_or_copy(source, tmp.path() + std::string("/b\0c", 4));
  ASSERT_FALSE(refused.ok());
  // Code 0 shows that the refusal carries no errno.
  EXPECT_EQ(refused.error().code, 0);
  // A system call reads the path only as far as the NUL, so "/b" is the file that would have
  // appeared had the path been passed on.
  EXPECT_FALSE(exists(tmp.path() + "/b"));
}

}  // namespace
}  // namespace pelk::smb::adapter
