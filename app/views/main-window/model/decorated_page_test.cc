// The listed page under the live state: the refreshed drive row, this device's transfers, uploads
// from other devices and files open elsewhere on the items of the page and of its columns alike,
// and the rows that are left out when another drive shows under the same label.
#include <gtest/gtest.h>

#include "app/views/main-window/model/decorated_page.h"
#include "app/models/items/testing/testing_items.h"

namespace pelk::app::views {
namespace {

using models::Transfer;
using models::UploadFromElsewhere;
using testing::fileItem;
using testing::folderItem;
using State = OpenElsewhere::State;

// The drive as the listing saw it, and its row now: mounted since, with another line.
const MWDrive kListedWork{"01WORK", "Work", std::nullopt, "blue", false, "Not mounted"};
const MWDrive kWork{"01WORK", "Work", std::nullopt, "blue", true, "Mounted"};
const MWDrive kHome{"02HOME", "Home", std::nullopt, "green", true, "Mounted"};
// Another person's drive shared under the same label as kWork.
const MWDrive kOtherWork{"03WORK", "Work", std::nullopt, "red", true, "Mounted", "Bo"};

Transfer download(std::string drive, uint64_t file, uint64_t size, uint64_t local) {
  Transfer t;
  t.drive = std::move(drive);
  t.fileID = file;
  t.size = size;
  t.local = local;
  return t;
}

Transfer upload(std::string drive, uint64_t file, uint64_t size, uint64_t owed) {
  Transfer t = download(std::move(drive), file, size, size);
  t.owed = owed;
  return t;
}

// A save still landing: what is already here says nothing, what is prepared does.
Transfer landing(std::string drive, uint64_t file, uint64_t size, uint64_t prepared) {
  Transfer t = download(std::move(drive), file, size, size - 100);
  t.landing = LandingLine{"Work", file, size, prepared};
  return t;
}

UploadFromElsewhere fromElsewhere(std::string drive, uint64_t file, uint64_t size, uint64_t sent, std::string device) {
  UploadFromElsewhere e;
  e.drive = std::move(drive);
  e.fileID = file;
  e.size = size;
  e.sent = sent;
  e.device = std::move(device);
  return e;
}

OpenElsewhere openRow(std::string drive, uint64_t file, std::string person, State state = State::live,
                      double since = 1'700'000'000) {
  return {std::move(drive), file, state, false, since, std::move(person), "Studio", "/Cut.mov"};
}

MWItem live(MWItem item, Badge badge, std::optional<double> progress) {
  item.badge = badge;
  item.progress = progress;
  return item;
}
MWItem from(MWItem item, std::optional<std::string> device) {
  item.uploadingFrom = std::move(device);
  return item;
}
MWItem openedBy(MWItem item, std::optional<OpenElsewhere> row) {
  item.openBy = std::move(row);
  return item;
}

// The item as the shown folder lists it and as two columns of the column view list it.
MWPage pageWith(const MWItem& item) {
  MWPage page;
  page.drive = kListedWork;
  page.phase.state = MWPhase::Loaded{};
  page.items = {item};
  page.columns = {MWColumn{7, "Dailies", {}, {item}}, MWColumn{8, "Day 1", {}, {fileItem(9, "Notes.txt"), item}}};
  return page;
}

// The page of `pageWith(listed)` decorated as expected: its drive row refreshed, the item decorated
// alike wherever it is listed, the other item of the columns (which no row names) as listed.
void expectDecorated(const MWPage& page, const MWItem& expected, const MWDrive& drive, const std::string& what) {
  ASSERT_TRUE(page.drive) << what;
  EXPECT_EQ(*page.drive, drive) << what;
  EXPECT_EQ(page.items, std::vector<MWItem>{expected}) << what;
  ASSERT_EQ(page.columns.size(), 2u) << what;
  EXPECT_EQ(page.columns[0].items, std::vector<MWItem>{expected}) << what;
  ASSERT_EQ(page.columns[1].items.size(), 2u) << what;
  EXPECT_EQ(page.columns[1].items[0], fileItem(9, "Notes.txt")) << what;
  EXPECT_EQ(page.columns[1].items[1], expected) << what;
}

TEST(DecoratedPage, ItemsUnderTheLiveState) {
  const MWItem clip = fileItem(42, "Cut.mov", Badge::onlineOnly, 400);
  const MWItem failed = fileItem(42, "Cut.mov", Badge::failed, 400);
  const MWItem folder = folderItem(42, "Selects");
  // Values a former decoration left on the item.
  const OpenElsewhere ana = openRow("Work", 42, "Ana");
  const MWItem decorated = openedBy(from(live(clip, Badge::remoteUpload, 0.5), "Desk"), ana);
  const OpenElsewhere bo = openRow("Work", 42, "Bo");
  const OpenElsewhere boById = openRow("01WORK", 42, "Bo");
  const OpenElsewhere staleCy = openRow("Work", 42, "Cy", State::stale, 1);
  const struct {
    const char* what;
    MWItem listed;
    std::vector<Transfer> own;
    std::vector<UploadFromElsewhere> elsewhere;
    std::vector<OpenElsewhere> open;
    MWItem shown;
  } cases[] = {
      {"a download here", clip, {download("Work", 42, 400, 100)}, {}, {}, live(clip, Badge::downloading, 0.25)},
      {"an upload", clip, {upload("Work", 42, 400, 300)}, {}, {}, live(clip, Badge::uploading, 0.25)},
      {"an upload owing more than the size", clip, {upload("Work", 42, 400, 900)}, {}, {},
       live(clip, Badge::uploading, 0)},
      {"a download holding more than the size", clip, {download("Work", 42, 400, 900)}, {}, {},
       live(clip, Badge::downloading, 1)},
      {"a save landing", clip, {landing("Work", 42, 400, 100)}, {}, {}, live(clip, Badge::downloading, 0.25)},
      {"a save landing past its size", clip, {landing("Work", 42, 400, 500)}, {}, {},
       live(clip, Badge::downloading, 1)},
      {"an own transfer of an empty file", clip, {download("Work", 42, 0, 0)}, {}, {},
       live(clip, Badge::downloading, 1)},
      {"an own transfer naming the drive by its id", clip, {download("01WORK", 42, 400, 100)}, {}, {}, clip},
      {"an own transfer on another drive", clip, {download("Home", 42, 400, 100)}, {}, {}, clip},
      {"an own transfer of another file", clip, {download("Work", 43, 400, 100)}, {}, {}, clip},
      {"the first own row of a file decides", clip, {upload("Work", 42, 400, 300), download("Work", 42, 400, 200)},
       {}, {}, live(clip, Badge::uploading, 0.25)},
      {"the first own row of a file decides, the other way", clip,
       {download("Work", 42, 400, 200), upload("Work", 42, 400, 300)}, {}, {}, live(clip, Badge::downloading, 0.5)},
      {"a failed item downloading stays failed", failed, {download("Work", 42, 400, 100)}, {}, {},
       live(failed, Badge::failed, 0.25)},
      {"a failed item uploading", failed, {upload("Work", 42, 400, 300)}, {}, {}, live(failed, Badge::uploading, 0.25)},
      {"an upload elsewhere by the drive's name", clip, {}, {fromElsewhere("Work", 42, 400, 100, "Ana’s studio")}, {},
       from(live(clip, Badge::remoteUpload, 0.25), "Ana’s studio")},
      {"an upload elsewhere by the drive's id", clip, {}, {fromElsewhere("01WORK", 42, 400, 300, "Ana’s studio")}, {},
       from(live(clip, Badge::remoteUpload, 0.75), "Ana’s studio")},
      {"an upload elsewhere on another drive", clip, {},
       {fromElsewhere("Home", 42, 400, 100, "Desk"), fromElsewhere("02HOME", 42, 400, 100, "Desk")}, {}, clip},
      {"an upload elsewhere of an empty file", clip, {}, {fromElsewhere("Work", 42, 0, 0, "Desk")}, {},
       from(live(clip, Badge::remoteUpload, 0), "Desk")},
      {"an upload elsewhere sent past its size", clip, {}, {fromElsewhere("Work", 42, 400, 900, "Desk")}, {},
       from(live(clip, Badge::remoteUpload, 1), "Desk")},
      {"an upload elsewhere from a device without a name", decorated, {}, {fromElsewhere("Work", 42, 400, 100, "")},
       {}, openedBy(from(live(clip, Badge::remoteUpload, 0.25), std::nullopt), ana)},
      {"the first upload elsewhere of a file decides", clip, {},
       {fromElsewhere("01WORK", 42, 400, 100, "Desk"), fromElsewhere("Work", 42, 400, 300, "Laptop")}, {},
       from(live(clip, Badge::remoteUpload, 0.25), "Desk")},
      {"an upload elsewhere over an own transfer", clip, {upload("Work", 42, 400, 100)},
       {fromElsewhere("Work", 42, 400, 100, "Desk")}, {}, from(live(clip, Badge::remoteUpload, 0.25), "Desk")},
      {"a folder uploading elsewhere", folder, {}, {fromElsewhere("Work", 42, 400, 100, "Desk")}, {}, folder},
      {"a folder uploading elsewhere and here", folder, {upload("Work", 42, 400, 300)},
       {fromElsewhere("Work", 42, 400, 100, "Desk")}, {}, live(folder, Badge::uploading, 0.25)},
      {"a folder downloading", folder, {download("Work", 42, 400, 200)}, {}, {}, live(folder, Badge::downloading, 0.5)},
      {"open elsewhere by the drive's name", clip, {}, {}, {bo}, openedBy(clip, bo)},
      {"open elsewhere by the drive's id", clip, {}, {}, {boById}, openedBy(clip, boById)},
      {"open twice: the live row before the stale one", clip, {}, {}, {staleCy, bo}, openedBy(clip, bo)},
      {"open elsewhere and uploading", clip, {upload("Work", 42, 400, 300)}, {}, {bo},
       openedBy(live(clip, Badge::uploading, 0.25), bo)},
      {"another file of the drive open: this one is not", decorated, {}, {}, {openRow("Work", 43, "Bo")},
       openedBy(decorated, std::nullopt)},
      {"a file of another drive open: the listed holder stays", decorated, {}, {}, {openRow("Home", 42, "Bo")},
       decorated},
      {"a folder is never open elsewhere", folder, {}, {}, {bo}, folder},
      {"an item without a row keeps its listed values", decorated, {download("Work", 43, 400, 100)},
       {fromElsewhere("Work", 44, 400, 100, "Desk")}, {}, decorated},
  };
  for (const auto& c : cases) {
    const MWPage page = decoratedPage(pageWith(c.listed), {kHome, kWork}, c.own, c.elsewhere, PresenceAnswer{c.open, {}});
    expectDecorated(page, c.shown, kWork, c.what);
  }
}

TEST(DecoratedPage, AsListedButForTheDriveRow) {
  // Values a former decoration left on the item, which nothing here replaces.
  const MWItem listed =
      openedBy(from(live(fileItem(42, "Cut.mov", Badge::onlineOnly, 400), Badge::remoteUpload, 0.5), "Desk"),
               openRow("Work", 42, "Ana"));
  // Rows for everything but the page's drive.
  const std::vector<Transfer> own = {download("Home", 42, 400, 100), download("01WORK", 42, 400, 100)};
  const std::vector<UploadFromElsewhere> elsewhere = {fromElsewhere("02HOME", 42, 400, 100, "Desk")};
  const PresenceAnswer open{{openRow("Home", 42, "Bo"), openRow("02HOME", 42, "Bo")}, {}};
  const MWDrive renamed{"01WORK", "Work 2026", std::nullopt, "blue", true, "Mounted"};
  const struct {
    const char* what;
    std::optional<MWDrive> listedDrive;
    std::vector<MWDrive> rows;
    std::optional<MWDrive> shownDrive;
  } cases[] = {
      {"a page without a drive", std::nullopt, {kWork, kHome}, std::nullopt},
      {"a drive with nothing live", kListedWork, {kHome, kWork}, kWork},
      {"the first row of the drive's id", kListedWork, {kWork, renamed}, kWork},
      {"a drive no longer among the rows", kListedWork, {kHome}, kListedWork},
      {"no drive rows at all", kListedWork, {}, kListedWork},
  };
  for (const auto& c : cases) {
    MWPage page = pageWith(listed);
    page.drive = c.listedDrive;
    page.trail = {{3, "Dailies"}};
    page.note = "Copied 2 files";
    MWPage expected = page;
    expected.drive = c.shownDrive;
    EXPECT_EQ(decoratedPage(page, c.rows, own, elsewhere, open), expected) << c.what;
    EXPECT_EQ(decoratedPage(page, c.rows, {}, {}, {}), expected) << c.what;
  }
  // A rename shows at once, and what is live for the drive is still found under its new label.
  MWPage page = pageWith(fileItem(42, "Cut.mov", Badge::onlineOnly, 400));
  const MWPage shown = decoratedPage(page, {renamed}, {download("Work 2026", 42, 400, 100)}, {}, {});
  EXPECT_EQ(shown.drive, renamed);
  EXPECT_EQ(shown.items[0].badge, Badge::downloading);
  // A drive gone from the rows is still decorated under its listed label.
  const MWPage gone = decoratedPage(page, {kHome}, {download("Work", 42, 400, 100)}, {}, {});
  EXPECT_EQ(gone.items[0].progress, 0.25);
}

// Item ids are per drive: under a label that two drives carry, a row named by the label alone could
// be either drive's file of that id.
TEST(DecoratedPage, ALabelTwoDrivesCarry) {
  const MWItem clip = fileItem(42, "Cut.mov", Badge::onlineOnly, 400);
  const std::vector<MWDrive> alone = {kHome, kWork};
  const std::vector<MWDrive> shared = {kWork, kHome, kOtherWork};
  const std::vector<MWDrive> gone = {kHome, kOtherWork};  // the page's drive left; the other stays
  const OpenElsewhere byName = openRow("Work", 42, "Bo");
  const OpenElsewhere byID = openRow("01WORK", 42, "Cy", State::stale);
  const struct {
    const char* what;
    std::vector<MWDrive> rows;
    std::vector<Transfer> own;
    std::vector<UploadFromElsewhere> elsewhere;
    std::vector<OpenElsewhere> open;
    MWItem shown;
  } cases[] = {
      {"own transfer, one label", alone, {download("Work", 42, 400, 100)}, {}, {}, live(clip, Badge::downloading, 0.25)},
      {"own transfer, a shared label", shared, {download("Work", 42, 400, 100)}, {}, {}, clip},
      {"own transfer, a shared label, the drive gone", gone, {download("Work", 42, 400, 100)}, {}, {}, clip},
      {"upload elsewhere by label, one label", alone, {}, {fromElsewhere("Work", 42, 400, 100, "Desk")}, {},
       from(live(clip, Badge::remoteUpload, 0.25), "Desk")},
      {"upload elsewhere by label, a shared label", shared, {}, {fromElsewhere("Work", 42, 400, 100, "Desk")}, {}, clip},
      {"upload elsewhere by id, a shared label", shared, {},
       {fromElsewhere("Work", 42, 400, 300, "Laptop"), fromElsewhere("01WORK", 42, 400, 100, "Desk")}, {},
       from(live(clip, Badge::remoteUpload, 0.25), "Desk")},
      {"open by label, one label", alone, {}, {}, {byName}, openedBy(clip, byName)},
      {"open by label, a shared label", shared, {}, {}, {byName}, clip},
      {"open by label and id, one label: the live row", alone, {}, {}, {byID, byName}, openedBy(clip, byName)},
      {"open by label and id, a shared label: the id's row", shared, {}, {}, {byName, byID}, openedBy(clip, byID)},
  };
  for (const auto& c : cases) {
    const MWPage page = decoratedPage(pageWith(clip), c.rows, c.own, c.elsewhere, PresenceAnswer{c.open, {}});
    expectDecorated(page, c.shown, c.rows == gone ? kListedWork : kWork, c.what);
  }
}

}  // namespace
}  // namespace pelk::app::views
