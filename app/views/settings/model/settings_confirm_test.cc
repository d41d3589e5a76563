// The wording of the online-only question for a file and a folder, kept offline or not.
#include "app/views/settings/model/settings_confirm.h"

#include <gtest/gtest.h>

namespace pelk::app::views {
namespace {

// Runs the four combinations of the two flags and checks each field of the question, so a line set
// by mistake fails as surely as a wrong word.
TEST(SettingsConfirm, MakeOnlineOnly) {
  // Written out in full here, so a change to the builder's wording has to be repeated in this
  // test.
  const std::string file = "Its copy on this device is removed to free space. It stays on the drive and downloads again "
                           "when you open it.";
  const std::string folder = "The copies of its files on this device are removed to free space. They stay on the drive "
                             "and download again when you open them.";
  const struct {
    bool keptOffline, isFolder;
    std::string body;
  } cases[] = {{false, false, file},
               {true, false, file + " It stops being kept offline."},
               {false, true, folder},
               {true, true, folder + " They stop being kept offline."}};
  for (const auto& c : cases) {
    const SettingsConfirm q = SettingsConfirm::makeOnlineOnly("Cut 3.prproj", c.keptOffline, c.isFolder);
    // The same for files and folders: the title does not depend on either flag.
    EXPECT_EQ(q.title, "Make Cut 3.prproj online only?");
    EXPECT_EQ(q.body, c.body);
    EXPECT_TRUE(q.extra.empty());
    EXPECT_EQ(q.verb, "Make online only");
    EXPECT_EQ(q.cancel, "Cancel");
    EXPECT_EQ(q.typeName, std::nullopt);
    EXPECT_EQ(q.alternate, std::nullopt);
    EXPECT_FALSE(q.destructive);
    // Spelled out instead of using kOnlyThisDevice, so an edit to that constant fails here too.
    EXPECT_EQ(q.who, std::string("Only this device. Nobody else\u2019s files change."));
    EXPECT_EQ(q.notified, std::nullopt);
    EXPECT_EQ(q.undo, std::string("Keep it offline again any time. It downloads again."));
  }
}

}  // namespace
}  // namespace pelk::app::views
