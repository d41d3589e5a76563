/*
 * Checks the layout of the application's files and the two methods that create folders. The layout
 * test only compares strings, so its homes need not exist; the folder test works on the real file
 * system inside a temporary folder.
 */
#include "platform/desktop/app_places.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testing/temp_dir.h"

namespace pelk::desktop {
namespace {

TEST(AppPlaces, LayOutTheApplicationsFiles) {
  AppPlaces p = AppPlaces::forHome("/home/ann", "/run/user/1000");
  const std::string support = "/home/ann/.local/share/pelkDrive";
  const std::string group = support + "/group";
  // Each pair is the path obtained and the path wanted. The two mountedSoftRecord rows cover an id
  // longer than eight characters, which is cut, and a shorter one, which is used whole.
  const std::pair<std::string, std::string> cases[] = {
      {p.stage(), support + "/stage"},
      {p.smbShares(), support + "/smb-shares"},
      {p.smbClaims(), support + "/smb-claims"},
      {p.landings(), support + "/landings"},
      {p.nameRefusals(), support + "/name-refusals"},
      // The SMB server serves <group>/icons/<id>.icns as a share's volume icon.
      {p.icons(), group + "/icons"},
      {p.gtkBookmarks(), "/home/ann/.config/gtk-3.0/bookmarks"},
      {p.smbPass(), group + "/smb/pass"},
      {p.smbServedNames(), group + "/smb/served-names"},
      {p.mountedSoftRecord("01hzx3q9k7abcdefgh"), group + "/smb/mounted-soft-abcdefgh"},
      {p.mountedSoftRecord("abc"), group + "/smb/mounted-soft-abc"},
      {p.mountedSoftShared(), group + "/smb/mounted-soft"},
      {p.recentPlaces(), group + "/recent-places.json"},
      {p.configFolder(), "/home/ann/.config/pelkDrive"},
      {p.defaultsFile(), "/home/ann/.config/pelkDrive/defaults.json"},
      {p.runtimeFolder().value_or("none"), "/run/user/1000/pelkDrive"},
      {p.shared().daemon_socket(), group + "/pelkos.sock"},
  };
  for (const auto& [got, want] : cases) EXPECT_EQ(got, want);
  // With the public constructor the configuration home is independent of the home folder: "/c" is
  // used as given, without ".config" added.
  EXPECT_EQ(AppPlaces(platform::Places("/h", "/d"), "/c", std::nullopt).defaultsFile(), "/c/pelkDrive/defaults.json");
}

TEST(AppPlaces, RuntimeFolderIsPrivateAndNeedsTheVariable) {
  pelk::testing::TempDir run;
  // The "/home" folder under the temporary one is not created here, so makeConfigFolder further
  // down has to make it, ".config" and "pelkDrive" in turn.
  AppPlaces p = AppPlaces::forHome(run.path() + "/home", run.path());
  auto made = p.makeRuntimeFolder();
  ASSERT_TRUE(made) << made.error().text;
  struct stat st {};
  ASSERT_EQ(::stat(made->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::chmod(made->c_str(), 0755);
  // The second call meets an existing folder, widened to 0755 just above, and must succeed and
  // narrow it.
  ASSERT_TRUE(p.makeRuntimeFolder());
  ASSERT_EQ(::stat(made->c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // Fails before any mkdir, so nothing is created under this made-up home.
  auto none = AppPlaces::forHome("/home/ann").makeRuntimeFolder();
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().text, "XDG_RUNTIME_DIR is not set");

  auto config = p.makeConfigFolder();
  ASSERT_TRUE(config) << config.error().text;
  ASSERT_EQ(::stat(config->c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

}  // namespace
}  // namespace pelk::desktop
