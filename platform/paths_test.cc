#include "platform/paths.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace pelk::platform {
namespace {

TEST(Places, LayOutUnderTheDataHome) {
  Places p = Places::for_home("/home/ann");
  EXPECT_EQ(p.support(), "/home/ann/.local/share/pelkDrive");
  EXPECT_EQ(p.group(), "/home/ann/.local/share/pelkDrive/group");
  EXPECT_EQ(p.daemon_socket(), "/home/ann/.local/share/pelkDrive/group/pelkos.sock");
  EXPECT_EQ(p.drive_socket("01HZX3Q9K7ABCDEFGH"), "/home/ann/.local/share/pelkDrive/group/drive-ABCDEFGH.sock");
  EXPECT_EQ(p.config(), "/home/ann/.local/share/pelkDrive/group/config");
  EXPECT_EQ(p.drives(), "/home/ann/.local/share/pelkDrive/drives");
  EXPECT_EQ(Places("/h", "/data").support(), "/data/pelkDrive");
  EXPECT_EQ(drive_socket_name("ABC"), "drive-ABC.sock");
}

TEST(Places, ClaimMakesTheGroupPrivateAndRefusesALink) {
  testing::TempDir home;
  Places p = Places::for_home(home.path());
  auto claimed = p.claim_group();
  ASSERT_TRUE(claimed) << claimed.error().text;
  struct stat st {};
  ASSERT_EQ(::stat(p.group().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  ::chmod(p.group().c_str(), 0755);
  ASSERT_TRUE(p.claim_group());
  ASSERT_EQ(::stat(p.group().c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  testing::TempDir other;
  Places linked = Places::for_home(other.path());
  ASSERT_TRUE(linked.make_support());
  ASSERT_EQ(::symlink(p.group().c_str(), linked.group().c_str()), 0);
  EXPECT_FALSE(linked.claim_group());
}

TEST(Places, ClaimRefusesAFolderOfAnotherUser) {
  if (::geteuid() != 0) GTEST_SKIP() << "changing owners needs root";
  testing::TempDir home;
  Places p = Places::for_home(home.path());
  ASSERT_TRUE(p.make_support());
  ASSERT_EQ(::mkdir(p.group().c_str(), 0700), 0);
  ASSERT_EQ(::chown(p.group().c_str(), 12345, 12345), 0);
  auto r = p.claim_group();
  ASSERT_FALSE(r);
  EXPECT_NE(r.error().text.find("belongs to another user"), std::string::npos);
}

}  // namespace
}  // namespace pelk::platform
