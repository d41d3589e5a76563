// Making a save safe: the intent's text as the daemon reads it, when the staging session goes in,
// a full disk, a save with a refused write never promised, and the intent-written flag against
// what stands on disk when a flush fails.
#include "smb/adapter/scratch/make_safe.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "daemon/service/write/stage_files/intent.h"
#include "daemon/service/write/stage_files/owes.h"
#include "smb/adapter/scratch/scratch_fixture.h"
#include "smb/adapter/testing/faulty_flush.h"
#include "testing/loop_disk.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_scratch;
namespace stage_files = service::stage_files;

class MakeSafeTest : public PoolTest {};

TEST_F(MakeSafeTest, TheIntentSaysWhichItemOfWhichDriveTheSaveIsFor) {
  auto s = copy("a.b");
  ASSERT_TRUE(make_safe(*s, true).ok());
  const std::string land = intent_path(s->path());
  EXPECT_TRUE(s->intent_written);
  EXPECT_FALSE(exists(intent_temporary_path(s->path())));
  EXPECT_EQ(read(land), "pelk-landing 2\ndrive 0123456789abcdefghjkmnpqrs\nid 42\nversion 7\nparent 5\nname 612e62\n");
  EXPECT_TRUE(stage_files::owes(land, 42, kDrive));
  EXPECT_FALSE(stage_files::owes(land, 43, kDrive));
  EXPECT_FALSE(stage_files::owes(land, 42, kOtherDrive));

  // A lost answer marks the rewritten intent unsettled.
  s->outcome_unknown = true;
  ASSERT_TRUE(make_safe(*s, true).ok());
  auto intent = stage_files::parse_intent(read(land));
  ASSERT_TRUE(intent.ok()) << intent.error();
  EXPECT_TRUE(intent->unknown);
  EXPECT_EQ(intent->name, "a.b");
  EXPECT_TRUE(stage_files::owes(land, 42, kDrive));
  s->outcome_unknown = false;
}

TEST_F(MakeSafeTest, ASaveWithARefusedWriteStandingIsNeverPromised) {
  auto s = copy("torn.bin");
  s->refused.lock()->refused(4096, 4096, SmbError(SmbError::DiskFull), "disk full");
  auto safe = make_safe(*s, true);
  ASSERT_FALSE(safe.ok());
  EXPECT_EQ(safe.error().kind(), SmbError::DiskFull) << "the write's refusal is answered again";
  EXPECT_FALSE(s->intent_written);
  EXPECT_FALSE(exists(intent_path(s->path())));

  // Written again where it was refused, the save is whole and may be promised.
  s->refused.lock()->arrived(4096, 4096);
  ASSERT_TRUE(make_safe(*s, true).ok());
  EXPECT_TRUE(exists(intent_path(s->path())));
}

TEST_F(MakeSafeTest, TheSessionGoesInOnlyWhenItsStagedPrefixCanBeReused) {
  struct Case {
    const char* what;
    bool started, usable, given_up;
    uint64_t staged_end;
    bool asked;
    bool line;
  };
  const Case cases[] = {
      {"reusable and asked for", true, true, false, 1 << 26, true, true},
      {"staged to 0", true, true, false, 0, true, false},
      {"never started", false, true, false, 1 << 26, true, false},
      {"not usable", true, false, false, 1 << 26, true, false},
      {"given up", true, true, true, 1 << 26, true, false},
      {"not asked for", true, true, false, 1 << 26, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Share here;
    auto s = here.copy();
    uint64_t session = 0;
    {
      auto stager = s->stager()->lock();
      stager->started = c.started;
      stager->usable = c.usable;
      stager->given_up = c.given_up;
      stager->staged_end = c.staged_end;
      session = stager->session;
    }
    ASSERT_TRUE(make_safe(*s, c.asked).ok());
    const std::string text = read(intent_path(s->path()));
    auto intent = stage_files::parse_intent(text);
    ASSERT_TRUE(intent.ok()) << intent.error();
    if (c.line) {
      EXPECT_EQ(intent->session, (stage_files::StagedSession{session, c.staged_end}));
      EXPECT_NE(text.find(fmt::format("\nsession {:x} {}\n", session, c.staged_end)), std::string::npos) << text;
    } else {
      EXPECT_FALSE(intent->session) << text;
    }
  }
}

TEST_F(MakeSafeTest, AnEarlierIntentIsReplacedWhole) {
  auto s = copy();
  const std::string land = intent_path(s->path());
  ASSERT_TRUE(write_intent(s->path(), "an earlier intent that is longer than the next\n").ok());
  ASSERT_TRUE(write_intent(s->path(), "short\n").ok());
  EXPECT_EQ(read(land), "short\n");
  EXPECT_FALSE(exists(intent_temporary_path(s->path())));
}

using testing::faulty_flush;
using Target = testing::FlushTarget;
using Fault = testing::FlushFault;
std::optional<Fault>& g_fault = testing::g_flush_fault;

class FaultyFlush : public MakeSafeTest {
 protected:
  void TearDown() override { g_fault.reset(); }
};

TEST_F(FaultyFlush, AFullDiskIsDiskFullAndEveryOtherFailureIo) {
  struct Case {
    const char* what;
    Target target;
    int code;
    SmbError::Kind kind;
  };
  const Case cases[] = {
      {"the copy's flush, disk full", Target::Copy, ENOSPC, SmbError::DiskFull},
      {"the copy's flush, an I/O error", Target::Copy, EIO, SmbError::Io},
      {"the intent's flush, disk full", Target::IntentFile, ENOSPC, SmbError::DiskFull},
      {"the intent's flush, an I/O error", Target::IntentFile, EIO, SmbError::Io},
      {"the folder's flush, an I/O error", Target::Folder, EIO, SmbError::Io},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Share here;
    auto s = here.copy();
    g_fault = Fault{c.target, c.code, nullptr};
    auto made = make_safe(*s, false, faulty_flush);
    g_fault.reset();
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error().kind(), c.kind);
    if (c.kind == SmbError::Io) {
      EXPECT_NE(made.error().io_text().find("flush "), std::string::npos);
    }
    EXPECT_FALSE(s->intent_written);
    EXPECT_FALSE(exists(intent_path(s->path())));
    EXPECT_FALSE(exists(intent_temporary_path(s->path())));
  }
}

TEST_F(FaultyFlush, AFolderFlushThatFailsAfterTheRenameTakesTheIntentBack) {
  auto s = copy();
  const std::string land = intent_path(s->path());
  // A promise already stands: the failed rewrite replaced it, so none may be left that the flag
  // does not know of, and the end of the copy must park it rather than trust a missing intent.
  ASSERT_TRUE(make_safe(*s, false).ok());
  g_fault = Fault{Target::Folder, EIO, nullptr};
  auto made = make_safe(*s, false, faulty_flush);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().kind(), SmbError::Io);
  EXPECT_FALSE(exists(land));
  EXPECT_FALSE(s->intent_written);

  g_fault.reset();
  const std::string path = s->path();
  s->owed = true;
  s.reset();
  EXPECT_FALSE(exists(path));
  EXPECT_EQ(names_in(recovery).size(), 2u);
}

TEST_F(FaultyFlush, AnIntentThatCannotBeTakenBackIsKnownToTheFlag) {
  auto s = copy();
  const std::string land = intent_path(s->path());
  // Just before the folder flush fails, something takes the intent's name that unlink cannot remove.
  g_fault = Fault{Target::Folder, EIO, [&] {
                    ASSERT_EQ(::unlink(land.c_str()), 0);
                    std::filesystem::create_directories(land + "/in-the-way");
                  }};
  auto made = make_safe(*s, false, faulty_flush);
  ASSERT_FALSE(made.ok());
  EXPECT_EQ(made.error().kind(), SmbError::Io);
  EXPECT_TRUE(exists(land));
  EXPECT_TRUE(s->intent_written);
  // The next write's unpromise tries again, and says why it could not.
  g_fault.reset();
  EXPECT_FALSE(s->unpromise().ok());
  EXPECT_TRUE(s->intent_written);
  std::filesystem::remove_all(land);
  EXPECT_TRUE(s->unpromise().ok());
  EXPECT_FALSE(s->intent_written);
}

TEST_F(MakeSafeTest, AFullTmpfsIsDiskFull) {
  if (::geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  auto disk = pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, tmp.path(), "small", 1 << 20);
  const std::string small_folder = disk.path() + "/jkmnpqrs";
  std::filesystem::create_directories(small_folder);
  ScratchPool small(small_folder, drive_cell(kDrive));
  auto made = small.create(5, "big.bin");
  ASSERT_TRUE(made.ok());
  std::unique_ptr<Scratch> s = std::move(made).value();
  ASSERT_TRUE(platform::write_all(s->file().get(), "the save", s->path()).ok());
  s->file_id = 42;

  // Fill what is left of the disk.
  const std::string filler = disk.path() + "/filler";
  {
    platform::Fd fd(::open(filler.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600));
    ASSERT_TRUE(fd.valid());
    const std::string chunk(4096, 'x');
    while (::write(fd.get(), chunk.data(), chunk.size()) > 0) {
    }
    ASSERT_EQ(errno, ENOSPC);
  }
  auto full = make_safe(*s, false);
  ASSERT_FALSE(full.ok());
  EXPECT_EQ(full.error(), SmbError(SmbError::DiskFull));
  EXPECT_FALSE(s->intent_written);
  EXPECT_FALSE(exists(intent_path(s->path())));
  EXPECT_FALSE(exists(intent_temporary_path(s->path())));

  // With room again it goes through.
  ASSERT_EQ(::unlink(filler.c_str()), 0);
  EXPECT_TRUE(make_safe(*s, false).ok());
  EXPECT_TRUE(s->intent_written);
}

TEST_F(MakeSafeTest, ParkedCountsTheCopiesInTheRecoveryFolder) {
  EXPECT_EQ(parked(folder), 0u);
  tmp.write("jkmnpqrs/recovery/1-2-0.part", "a");
  tmp.write("jkmnpqrs/recovery/1-2-0.txt", "note");
  tmp.write("jkmnpqrs/recovery/1-3-0.part", "b");
  tmp.write("jkmnpqrs/recovery/1-3-0.txt", "note");
  tmp.write("jkmnpqrs/recovery/1-4-0.part", "c");
  EXPECT_EQ(parked(folder), 3u);
  EXPECT_EQ(parked(tmp.join("no-such-folder")), 0u);
}

}  // namespace
}  // namespace pelk::smb::adapter
