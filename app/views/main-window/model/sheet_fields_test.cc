// What the window's sheets are given, as tables: the share sheet's subject for the shown folder
// and for an item, the invite sheet's organisation, viewer, roles and sent note, the transfer
// sheet's organisation, and where the versions sheet reads from.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "app/services/settings/people/invite_fields.h"
#include "app/views/main-window/model/share_subject.h"
#include "app/models/items/testing/testing_items.h"
#include "app/views/main-window/model/versions_sheet_place.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// The page the subject cases share: drive d-1 named Studio, with an empty trail and no items
// unless the caller passes them. The phase stays at its default.
MWPage studioPage(std::vector<MWCrumb> trail = {}, std::vector<MWItem> items = {}) {
  MWPage p;
  p.drive = MWDrive{"d-1", "Studio"};
  p.trail = std::move(trail);
  p.items = std::move(items);
  return p;
}

// Covers both branches of shareSubject, with and without an item, each on a page that has a drive
// and on one that has none. The kind ignores the extension's case (Cut.MOV is a video), and a
// folder named Selects.mov stays a folder. The last row passes the largest unsigned size, about
// 18.4 EB, and expects 9.22 EB, because the count is capped at 2^63 − 1 before it becomes text.
TEST(ShareSubject, TheShownFolderOrAnItem) {
  MWPage noDrive = studioPage();
  // Dropping the drive makes the detail start with the page's line or the item's size, with no
  // leading comma.
  noDrive.drive.reset();
  noDrive.trail = {{7, "Loose"}};
  const struct {
    const char* what;
    MWPage page;
    std::optional<MWItem> item;
    ShareSubject subject;
  } cases[] = {
      {"the drive's empty root", studioPage(), std::nullopt, {"Studio", "Studio, Empty", MWKind::folder}},
      {"a folder with files", studioPage({{3, "Film"}}, {fileItem(1, "a.mov", Badge::onlineOnly, 2'000'000)}),
       std::nullopt, {"Film", "Studio, 1 item \u00B7 2 MB \u00B7 In the cloud", MWKind::folder}},
      {"a page without a drive", noDrive, std::nullopt, {"Loose", "Empty", MWKind::folder}},
      {"a file: its size", studioPage(), fileItem(4, "Cut.MOV", Badge::onlineOnly, 1'500'000'000),
       {"Cut.MOV", "Studio, 1.5 GB", MWKind::video}},
      {"a file of no bytes", studioPage(), fileItem(5, "notes.txt"), {"notes.txt", "Studio, 0 bytes", MWKind::document}},
      {"a folder item: no size", studioPage(), folderItem(6, "Selects.mov"), {"Selects.mov", "Studio", MWKind::folder}},
      {"a file without a drive", noDrive, fileItem(8, "x.wav", Badge::onlineOnly, 999), {"x.wav", "999 bytes", MWKind::audio}},
      {"the largest size, written as the largest signed count",
       studioPage(), fileItem(9, "huge.bin", Badge::onlineOnly, std::numeric_limits<uint64_t>::max()),
       {"huge.bin", "Studio, 9.22 EB", MWKind::other}},
  };
  for (const auto& c : cases) {
    const ShareSubject s = shareSubject(c.page, c.item);
    EXPECT_EQ(s.name, c.subject.name) << c.what;
    EXPECT_EQ(s.detail, c.subject.detail) << c.what;
    EXPECT_EQ(s.kind, c.subject.kind) << c.what;
    // shareSubject sets neither count nor version, so these two checks pin the defaults of
    // ShareSubject: one thing shared, no version chosen.
    EXPECT_EQ(s.count, 1) << c.what;
    EXPECT_FALSE(s.version) << c.what;
  }
}

// The role decides what may be sent: exactly "owner" adds "admin" to "member", and the comparison
// is case-sensitive, so "Owner" gets "member" alone. The answer's sentence shows only when the
// sent flag is set and an answer exists. The second row passes an answer without the flag and
// expects no note; the last row sets the flag without an answer and expects no note and no
// refusal.
TEST(InviteFields, WhoMaySendWhatAndWhenTheAnswerShows) {
  const std::vector<TeamDrive> drives{{"d-1", "Studio", std::nullopt, "cobalt", true}};
  const InviteAnswer invited{"Invited ana@atlas.example. They sign in with that address, then you approve their device here.",
                             true};
  // The false here is what turns the refused field on once the invite is sent.
  const InviteAnswer refused{"Only the Owner invites an Admin. Nobody was invited.", false};
  const struct {
    const char* what;
    std::optional<TeamAccount> account;
    bool sent;
    std::optional<InviteAnswer> answer;
    const char* org;
    const char* viewer;
    std::vector<std::string> sendable;
    std::optional<std::string> shown;
    bool refused;
  } cases[] = {
      {"signed out", std::nullopt, false, std::nullopt, "your team", "member", {"member"}, std::nullopt, false},
      {"the owner, before sending", TeamAccount{"Atlas", "owner"}, false, invited, "Atlas", "owner",
       {"member", "admin"}, std::nullopt, false},
      {"\"Owner\" is not the owner", TeamAccount{"Atlas", "Owner"}, false, std::nullopt, "Atlas", "Owner", {"member"},
       std::nullopt, false},
      {"an admin is not the owner", TeamAccount{"Atlas", "admin"}, false, std::nullopt, "Atlas", "admin", {"member"},
       std::nullopt, false},
      {"sent and invited", TeamAccount{"Atlas", "owner"}, true, invited, "Atlas", "owner", {"member", "admin"},
       invited.sentence, false},
      {"sent and refused", TeamAccount{"Atlas", "admin"}, true, refused, "Atlas", "admin", {"member"}, refused.sentence,
       true},
      {"sent, the answer still on its way", TeamAccount{"Atlas", "member"}, true, std::nullopt, "Atlas", "member",
       {"member"}, std::nullopt, false},
  };
  for (const auto& c : cases) {
    const InviteFields f = inviteFields(c.account, drives, c.sent, c.answer);
    // Signed out, the organisation falls back to "your team" and the viewer to "member".
    EXPECT_EQ(f.org, c.org) << c.what;
    EXPECT_EQ(f.viewer, c.viewer) << c.what;
    EXPECT_EQ(f.sendable, c.sendable) << c.what;
    EXPECT_EQ(f.sent, c.shown) << c.what;
    EXPECT_EQ(f.refused, c.refused) << c.what;
    // Holds in every row: the form opens on "member" even for an owner who could send "admin",
    // with a blank address, nothing picked and the drives passed through unchanged.
    EXPECT_EQ(f.role, "member") << c.what;
    EXPECT_EQ(f.email, "") << c.what;
    EXPECT_EQ(f.drives, drives) << c.what;
    EXPECT_TRUE(f.picks.empty()) << c.what;
  }
  // The transfer sheet uses the same fallback name as the invite sheet when nobody is signed in.
  EXPECT_EQ(transferFields(std::nullopt).org, "your team");
  EXPECT_EQ(transferFields(TeamAccount{"Atlas", "owner"}).org, "Atlas");
}

// Order is kept and the colour is copied. Studio's image is carried over, while Archive, which
// sets none, must come out with no image rather than an empty string.
TEST(InviteFields, TheWindowsDrivesInOrderForEveryone) {
  MWDrive studio{"d-1", "Studio"};
  studio.image = "image://drivecolour/cobalt";
  studio.colour = "cobalt";
  MWDrive archive{"d-2", "Archive"};
  archive.colour = "forest";
  EXPECT_EQ(teamDrives({studio, archive}),
            (std::vector<TeamDrive>{{"d-1", "Studio", "image://drivecolour/cobalt", "cobalt", true},
                                    {"d-2", "Archive", std::nullopt, "forest", true}}));
}

// The socket path is the container, a slash and the drive's socket name. The closing flag tells
// whether the drive has a mount path. An unknown id or a missing container gives no place at all.
TEST(VersionsSheetPlace, TheFirstDriveOfTheIdInTheContainer) {
  const RootDrive first{"d-1", "Studio", "drive-aaaaaaaa.sock", std::nullopt};
  // Shares its id with the drive above but is mounted and has another socket, so picking the wrong
  // one of the two would change both the path and the flag.
  const RootDrive again{"d-1", "Studio again", "drive-bbbbbbbb.sock", "/Volumes/pelk/d-1"};
  const RootDrive clips{"d-2", "Clips", "drive-cccccccc.sock", "/Volumes/pelk/d-2"};
  const std::optional<std::string> container = "/run/pelk";
  const struct {
    const char* what;
    std::string id;
    std::vector<RootDrive> drives;
    std::optional<std::string> container;
    std::optional<VersionsSheetPlace> place;
  } cases[] = {
      {"a repeated id: the first, not mounted", "d-1", {clips, first, again}, container,
       VersionsSheetPlace{1, "/run/pelk/drive-aaaaaaaa.sock", false}},
      {"a mounted drive", "d-2", {first, clips}, container, VersionsSheetPlace{1, "/run/pelk/drive-cccccccc.sock", true}},
      {"no drive of that id", "d-9", {first, clips}, container, std::nullopt},
      {"no container", "d-2", {first, clips}, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(versionsSheetPlace(c.id, c.drives, c.container), c.place) << c.what;
}

// Each name gets a slash in front and spaces stay as they are. An empty list is the drive's root,
// "/", not an empty string.
TEST(VersionsSheetPlace, ThePathInsideTheDrive) {
  EXPECT_EQ(versionsPath({"Film", "Clips", "take 2.mov"}), "/Film/Clips/take 2.mov");
  EXPECT_EQ(versionsPath({"clip.mov"}), "/clip.mov");
  EXPECT_EQ(versionsPath({}), "/");
}

}  // namespace
}  // namespace pelk::app::views
