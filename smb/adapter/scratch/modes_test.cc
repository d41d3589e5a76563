// Whatever the process's mask, every file the scratch layer makes is 0600 and every folder 0700:
// they hold a person's bytes and what is owed of them.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>

#include "smb/adapter/scratch/clone.h"
#include "smb/adapter/scratch/keep_aside.h"
#include "smb/adapter/scratch/make_safe.h"
#include "smb/adapter/scratch/scratch_fixture.h"

namespace pelk::smb::adapter {
namespace {

using namespace testing_scratch;

class ModesTest : public PoolTest, public ::testing::WithParamInterface<mode_t> {
 protected:
  void SetUp() override { before_ = ::umask(GetParam()); }
  void TearDown() override { ::umask(before_); }
  mode_t before_ = 022;
};

TEST_P(ModesTest, EveryFileIs0600AndEveryFolder0700) {
  // A scratch copy with its intent, then parked: the recovery folder, the slot and its note.
  auto parked_copy = copy();
  ASSERT_TRUE(make_safe(*parked_copy, false).ok());
  const std::string land = intent_path(parked_copy->path());
  struct stat st {};
  ASSERT_EQ(::stat(land.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u) << land;
  ASSERT_TRUE(parked_copy->unpromise().ok());
  parked_copy->owed = true;
  parked_copy.reset();

  // One parked by a hard link, so its copy stays in the scratch folder.
  auto linked = copy();
  linked->owed = true;
  linked->outcome_unknown = true;
  linked.reset();

  // A copy that stays beside its intent.
  auto staying = copy();
  ASSERT_TRUE(make_safe(*staying, false).ok());
  staying->owed = true;
  staying.reset();

  // A save kept aside into a recovery folder whose parents are made too, and a clone.
  const std::string source = tmp.write("jkmnpqrs/kept.part", "k");
  ASSERT_EQ(::chmod(source.c_str(), 0644), 0);
  ASSERT_TRUE(keep_aside(source, tmp.join("elsewhere/deeper/recovery"), "kept.doc", 1, "").ok());
  const std::string clone_source = tmp.write("landing.part", "c");
  ASSERT_TRUE(clone_or_copy(clone_source, folder + "/landing.clone").ok());

  size_t files = 0;
  for (auto it = std::filesystem::recursive_directory_iterator(folder);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    ASSERT_EQ(::lstat(it->path().c_str(), &st), 0);
    const mode_t want = S_ISDIR(st.st_mode) ? 0700 : 0600;
    EXPECT_EQ(st.st_mode & 07777, want) << it->path();
    if (!S_ISDIR(st.st_mode)) ++files;
  }
  // Parked copy and note, linked copy (two names) and note, staying copy and intent, the clone.
  EXPECT_EQ(files, 8u);
  for (const std::string folder_made : {"elsewhere", "elsewhere/deeper", "elsewhere/deeper/recovery"}) {
    ASSERT_EQ(::stat(tmp.join(folder_made).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u) << folder_made;
  }
  for (const auto& entry : std::filesystem::directory_iterator(tmp.join("elsewhere/deeper/recovery"))) {
    ASSERT_EQ(::stat(entry.path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u) << entry.path();
  }
}

INSTANTIATE_TEST_SUITE_P(Umasks, ModesTest, ::testing::Values(022, 0277),
                         [](const ::testing::TestParamInfo<mode_t>& info) {
                           return "umask_0" + std::to_string(info.param >> 6) + std::to_string((info.param >> 3) & 7) +
                                  std::to_string(info.param & 7);
                         });

}  // namespace
}  // namespace pelk::smb::adapter
