// The browser's rules as tables: a listed item's badge, the summaries a listing makes against a
// service the test writes (packages, hidden folders, an old service), the automatic view choice
// and the stored one, the files under the mount root and the poster keys, and the sentences of the
// keep-offline and online-only replies a service can give.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/views/main-window/model/folder_listing.h"
#include "app/views/main-window/model/item_actions.h"
#include "app/views/main-window/model/item_files.h"
#include "app/models/items/testing/testing_items.h"
#include "app/views/main-window/model/view_choice.h"
#include "app/views/main-window/testing/folder_tree.h"
#include "daemon/service/serve/wire/put.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

using testing::fileItem;
using testing::folderItem;

// A file with no flags set, which the first row below expects to be online only. The identifier is
// text here and has to come out of fromListing as the number 9.
FileProviderItem listed(std::string name, bool folder = false) {
  FileProviderItem i;
  i.identifier = "9";
  i.name = std::move(name);
  i.isFolder = folder;
  i.size = 10;
  return i;
}

TEST(BrowserListing, AListedItemsBadgeAndKind) {
  struct Case {
    const char* what;
    FileProviderItem item;
    Badge badge;
  };
  // Takes a function that sets flags on a fresh clip.mov and returns the changed copy, so each row
  // names just the flags that matter to it.
  const auto with = [](auto set) {
    FileProviderItem i = listed("clip.mov");
    set(i);
    return i;
  };
  // Where several flags are set the rows show which one wins. Kept and resident gives keptOffline,
  // the same two with owed give uploading, and owed with uploadingElsewhere gives remoteUpload.
  // Owed bytes count only above zero: 5 means uploading, 0 leaves the file online only.
  const std::vector<Case> cases = {
      {"nothing here", listed("clip.mov"), Badge::onlineOnly},
      {"all here", with([](auto& i) { i.resident = true; }), Badge::onThisMac},
      {"kept and here", with([](auto& i) { i.pinned = i.resident = true; }), Badge::keptOffline},
      {"kept, coming", with([](auto& i) { i.pinned = true; }), Badge::downloading},
      {"kept, failed", with([](auto& i) { i.pinned = i.pinFailed = true; }), Badge::failed},
      {"owed", with([](auto& i) { i.pinned = i.resident = i.owed = true; }), Badge::uploading},
      {"owed bytes only", with([](auto& i) { i.owedBytes = 5; }), Badge::uploading},
      {"no owed bytes", with([](auto& i) { i.owedBytes = 0; }), Badge::onlineOnly},
      {"elsewhere", with([](auto& i) { i.owed = i.uploadingElsewhere = true; }), Badge::remoteUpload},
  };
  for (const Case& c : cases) {
    const MWItem item = fromListing(c.item);
    EXPECT_EQ(item.badge, c.badge) << c.what;
    EXPECT_FALSE(item.isFolder) << c.what;
    EXPECT_FALSE(item.residencyUnknown) << c.what;
    EXPECT_EQ(item.id, 9u);
    EXPECT_EQ(item.size, 10u);
  }
  // A package is told by its extension in any case, so "Tool.APP" becomes a file as
  // "Edit.fcpbundle" does, and only "Dailies" stays a folder.
  for (const char* name : {"Edit.fcpbundle", "Tool.APP", "Dailies"}) {
    FileProviderItem folder = listed(name, true);
    folder.pinned = folder.resident = true;  // a folder's own flags never give it a badge
    const MWItem item = fromListing(folder);
    // The name is wrapped in a std::string because comparing two const char* would compare
    // addresses, not text.
    EXPECT_EQ(item.isFolder, std::string(name) == "Dailies") << name;
    EXPECT_EQ(item.badge, Badge::onlineOnly) << name;
    // A package looks like a file but is a folder on the drive, so what it holds stays unknown
    // until a summary is made; fromListing alone has none.
    EXPECT_TRUE(item.residencyUnknown) << name;
  }
}

// A folder entry with no size of its own. A test that wants the folder to be readable must also
// give the tree an entry under the same id, or listing it fails.
wire::Item dir(uint64_t id, std::string name) { return wire::Item{id, 0, 0, 0, 0x01, std::move(name)}; }
wire::Item kept(uint64_t id, std::string name) { return wire::Item{id, 4, 1, 0, 0x0C, std::move(name)}; }

TEST(BrowserListing, SummariesOfPackagesAndNotOfHiddenFolders) {
  testing::FolderTree tree;
  tree.capabilities = 0;  // an old service: no readiness
  tree.folders[0] = {dir(2, ".hidden"), dir(3, "Edit.fcpbundle"), kept(4, "a.mov")};
  // Listing the hidden folder would succeed, so asking for it would leave no error behind. Only
  // the look at the sent requests at the end can show that it was not asked for.
  tree.folders[2] = {};
  tree.folders[3] = {kept(5, "Media.mov")};
  // Makes folders 100 to 147. Together with the package that is 49 candidates for 48 summaries, so
  // exactly one must go without.
  for (uint64_t i = 0; i < 48; ++i) {
    tree.folders[0].push_back(dir(100 + i, "f" + std::to_string(100 + i)));
    tree.folders[100 + i] = {};
  }
  auto listing = listFolder(0, tree);
  ASSERT_TRUE(listing.ok()) << listing.error().description();
  // Three entries and 48 folders make 51, less the hidden one.
  ASSERT_EQ(listing->items.size(), 50u);  // the hidden folder is gone
  const MWItem& package = listing->items[0];
  EXPECT_EQ(package.name, "Edit.fcpbundle");
  EXPECT_FALSE(package.isFolder);
  // The package's summary: its one file is kept offline and here.
  EXPECT_EQ(package.badge, Badge::onThisMac);  // no readiness from this service, so not "kept offline"
  EXPECT_FALSE(package.residencyUnknown);
  // 48 summaries: the package and the first 47 folders after it; the hidden folder takes no place.
  EXPECT_EQ(listing->summaries.size(), 48u);
  EXPECT_TRUE(listing->summaries.contains(3));
  // Summaries are keyed by folder id. The 47th folder of the loop is 100 + 46 = 146, which takes
  // the last place, and 147 is one too many.
  EXPECT_TRUE(listing->summaries.contains(146));
  EXPECT_FALSE(listing->summaries.contains(147));
  // The last item is folder 147, the one without a summary.
  EXPECT_TRUE(listing->items.back().residencyUnknown);
  // A service that does not announce readiness must not be sent the request at all; a request that
  // failed quietly would not show in the items.
  for (const auto& sent : tree.sent()) EXPECT_NE(sent.op, DaemonOp::readiness);
  for (const auto& sent : tree.sent()) {
    if (sent.op == DaemonOp::list) {
      // The body of a list request starts with the folder's id as a 64-bit number, and 2 is the
      // hidden folder.
      EXPECT_NE(readWireU64(sent.body, 0), 2u) << "the hidden folder was listed";
    }
  }
}

TEST(BrowserListing, AFailingSubfolderCostsOnlyItsSummary) {
  testing::FolderTree tree;
  // Folder 2 is listed by its parent but has no entry in the tree, so reading it fails. Folder 3
  // is present and empty, so it gets a summary.
  tree.folders[0] = {dir(2, "gone"), dir(3, "here")};
  tree.folders[3] = {};
  auto listing = listFolder(0, tree);
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(listing->summaries.size(), 1u);
  EXPECT_TRUE(listing->items[0].residencyUnknown);
  EXPECT_EQ(listing->items[0].badge, Badge::onlineOnly);
  // The failure of the asked-for folder itself is not absorbed like a subfolder's: the service's
  // error comes back in place of a listing.
  auto missing = listFolder(77, tree);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), (DaemonError{DaemonError::daemonError, "no item"}));
}

// The size given here is what the folder summaries below add up.
wire::Item file(uint64_t id, std::string name, uint64_t size) { return wire::Item{id, size, 1, 0, 0, std::move(name)}; }

// A folder's size is what its files hold at any depth, as its summary counted them; the drive gives
// a folder none of its own, so one whose files were not all counted has no size to show.
TEST(BrowserListing, AFoldersSizeIsWhatItHolds) {
  struct Case {
    const char* what;
    std::map<uint64_t, std::vector<wire::Item>> below;  // the folders under the listed one, by id
    std::string text;
  };
  // A folder daisy-chained `depth` deep under folder 3, with a file at its foot.
  const auto chain = [](uint64_t depth) {
    // A depth of 2 gives folder 3 holding 4, 4 holding 5, and 5 holding foot.txt, so depth counts
    // the folders below folder 3. A depth of 0 would put the file straight into folder 3.
    std::map<uint64_t, std::vector<wire::Item>> folders;
    for (uint64_t i = 0; i < depth; ++i) folders[3 + i] = {dir(4 + i, "d" + std::to_string(i))};
    folders[3 + depth] = {file(999, "foot.txt", 7)};
    return folders;
  };
  // Zero and unknown must stay apart: an empty folder shows "0 bytes", while a folder that cannot
  // be listed, or one deeper than the walk, shows a dash and not a partial sum. The nested row
  // adds 7 and 2,400,000 bytes from two levels and shows "2.4 MB"; with .DS_Store left out, the
  // hidden-file row comes to 7.
  const std::vector<Case> cases = {
      {"a clip", {{3, {file(10, "clip.mov", 693'000)}}}, "693 KB"},
      {"files in a folder below", {{3, {dir(4, "Day 1"), file(10, "a.txt", 7)}}, {4, {file(11, "b.mov", 2'400'000)}}},
       "2.4 MB"},
      {"empty", {{3, {}}}, "0 bytes"},
      {"hidden files are not counted", {{3, {file(10, ".DS_Store", 6'000), file(11, "a.txt", 7)}}}, "7 bytes"},
      {"as deep as a summary walks", chain(kFoldersBelowSummary), "7 bytes"},
      {"deeper than a summary walks", chain(kFoldersBelowSummary + 1), "\u2014"},
      {"its listing fails", {}, "\u2014"},
  };
  for (const Case& c : cases) {
    testing::FolderTree tree;
    // This replaces the whole map, so the entries for folders 0 and 900 have to be set after it.
    tree.folders = c.below;
    // The sizes below are read by position, in this order: the folder under test, a plain file, a
    // package. The last two are the same in each row, to show that the folder's contents do not
    // touch its neighbours.
    tree.folders[0] = {dir(3, "Clips"), file(2, "note.txt", 12), dir(900, "Edit.fcpbundle")};
    tree.folders[900] = {file(901, "Media.mov", 1'500'000)};
    auto listing = listFolder(0, tree);
    ASSERT_TRUE(listing.ok()) << c.what;
    ASSERT_EQ(listing->items.size(), 3u) << c.what;
    EXPECT_EQ(sizeText(listing->items[0]), c.text) << c.what;
    EXPECT_EQ(sizeText(listing->items[1]), "12 bytes") << c.what;
    EXPECT_EQ(sizeText(listing->items[2]), "1.5 MB") << c.what;  // a package, shown as a file
  }
  // Past the first 48 subfolders there are no summaries, and so no sizes.
  testing::FolderTree many;
  // One folder more than gets a summary, each holding the same 7-byte file, so the first and the
  // last can differ only in whether a summary reached them.
  for (uint64_t i = 0; i < kSummarizedFolders + 1; ++i) {
    many.folders[0].push_back(dir(100 + i, "f" + std::to_string(100 + i)));
    many.folders[100 + i] = {file(500 + i, "a.txt", 7)};
  }
  auto listing = listFolder(0, many);
  ASSERT_TRUE(listing.ok());
  EXPECT_EQ(sizeText(listing->items.front()), "7 bytes");
  EXPECT_EQ(sizeText(listing->items.back()), "\u2014");
}

TEST(BrowserViewChoice, WhatIsAutomatic) {
  // One media file of three is under half, which makes list automatic. In mixed the folder does
  // not weigh against the one clip.
  const std::vector<MWItem> listish = {fileItem(1, "a.txt"), fileItem(2, "b.pdf"), fileItem(3, "c.mov")};
  const std::vector<MWItem> mixed = {folderItem(1, "A"), fileItem(2, "c.mov")};
  const std::vector<MWItem> folders = {folderItem(1, "A")};
  const std::vector<MWItem> media = {fileItem(1, "a.mov"), fileItem(2, "b.jpg")};
  struct Case {
    const char* what;
    const std::vector<MWItem>* items;
    bool listAutomatic;
  };
  const std::vector<MWItem> empty;
  for (const Case& c : std::vector<Case>{{"list", &listish, true},
                                         {"mixed", &mixed, false},
                                         {"folders", &folders, false},
                                         {"media", &media, false},
                                         {"empty", &empty, false}}) {
    EXPECT_EQ(isAutomatic(MWView::list, *c.items), c.listAutomatic) << c.what;
    // List and mosaic are opposites here: for any of these folders exactly one of them is the
    // automatic choice. The empty folder counts as mosaic.
    EXPECT_EQ(isAutomatic(MWView::mosaic, *c.items), !c.listAutomatic) << c.what;
  }
}

TEST(BrowserViewChoice, TheStoredChoice) {
  pelk::testing::TempDir home("view-choice");
  desktop::Defaults defaults(home.path() + "/defaults.json");
  EXPECT_EQ(columnsKey("D1"), "mainWindow.columns.D1");
  EXPECT_EQ(viewKey("D1", 0), "mainWindow.view.D1.0");
  // The largest 64-bit id has to be written as unsigned; as a signed number it would come out as
  // -1.
  EXPECT_EQ(viewKey("D1", 18446744073709551615ull), "mainWindow.view.D1.18446744073709551615");
  struct Case {
    std::optional<std::string> text;
    std::optional<MWView> picked;
  };
  // The rows share one key in the same store, so each must overwrite or remove what the row before
  // it left. The stored names match by exact case: "List" is no choice, just as the unknown "grid"
  // is none.
  for (const Case& c : std::vector<Case>{{std::nullopt, std::nullopt},
                                         {"mosaic", MWView::mosaic},
                                         {"list", MWView::list},
                                         {"columns", MWView::columns},
                                         {"List", std::nullopt},
                                         {"grid", std::nullopt}}) {
    if (c.text) {
      ASSERT_TRUE(defaults.set(viewKey("D1", 7), *c.text).ok());
    } else {
      // An absent value is made by removing the key, so the first row reads no entry at all and
      // not an empty text.
      ASSERT_TRUE(defaults.remove(viewKey("D1", 7)).ok());
    }
    EXPECT_EQ(storedView(defaults, "D1", 7), c.picked) << c.text.value_or("(absent)");
  }
  // A value of another type under the key reads as no choice.
  ASSERT_TRUE(defaults.set(viewKey("D1", 7), int64_t{1}).ok());
  EXPECT_EQ(storedView(defaults, "D1", 7), std::nullopt);
  // The drive's column flag stands above every folder's own choice.
  ASSERT_TRUE(defaults.set(viewKey("D1", 7), std::string("list")).ok());
  ASSERT_TRUE(defaults.set(columnsKey("D1"), true).ok());
  EXPECT_EQ(storedView(defaults, "D1", 7), MWView::columns);
  // The flag belongs to one drive, so D2 is unaffected by it.
  EXPECT_EQ(storedView(defaults, "D2", 7), std::nullopt);
  // Turning the flag off brings back "list", which shows that the flag covers the folder's own
  // choice and does not erase it.
  ASSERT_TRUE(defaults.set(columnsKey("D1"), false).ok());
  EXPECT_EQ(storedView(defaults, "D1", 7), MWView::list);
}

TEST(BrowserFiles, PathsUnderTheMountRoot) {
  MWPage page;
  // The trail is the path from the mount root to the open folder, and its names become the leading
  // components a, b, c.
  page.trail = {{5, "a"}, {6, "b"}, {7, "c"}};
  page.items = {fileItem(70, "in c.mov")};
  // The first column is the root, whose name "Drive" must not enter a path: top.txt gives just its
  // own name. The second is folder a, so its file gets "a" in front even though the trail goes on
  // to b and c.
  page.columns = {{0, "Drive", {}, {fileItem(1, "top.txt")}}, {5, "a", {}, {fileItem(50, "in a.txt")}}};
  struct Case {
    std::optional<MWItem> item;
    std::vector<std::string> components;
  };
  for (const Case& c : std::vector<Case>{{std::nullopt, {"a", "b", "c"}},
                                         {fileItem(70, "in c.mov"), {"a", "b", "c", "in c.mov"}},
                                         {fileItem(1, "top.txt"), {"top.txt"}},
                                         {fileItem(50, "in a.txt"), {"a", "in a.txt"}},
                                         {fileItem(99, "nowhere"), {"a", "b", "c", "nowhere"}}}) {
    // An item found in a column takes the path of that column. One found nowhere, such as id 99,
    // is placed in the open folder at the end of the trail, like an item of the page itself.
    EXPECT_EQ(pathComponents(page, c.item), c.components);
  }
  EXPECT_EQ(pathUnder("/Volumes/pelk/D1", {}), "/Volumes/pelk/D1");
  // A trailing slash on the mount root is dropped, so joining does not double it. The bare "/" is
  // the exception, since dropping it would leave an empty path.
  EXPECT_EQ(pathUnder("/Volumes/pelk/D1/", {}), "/Volumes/pelk/D1");
  EXPECT_EQ(pathUnder("/Volumes/pelk/D1/", {"a", "b c"}), "/Volumes/pelk/D1/a/b c");
  EXPECT_EQ(pathUnder("/", {}), "/");
  EXPECT_EQ(pathUnder("/", {"a"}), "/a");
}

TEST(BrowserFiles, PosterKeys) {
  struct Case {
    std::optional<int64_t> modified;
    std::string key;
  };
  // The time is stored in milliseconds and written in seconds, with at least one decimal and no
  // padding: 1500 gives 1.5, 1000 gives 1.0, and 1'700'000'000'123 keeps its three digits. An
  // absent time gives the same key as 0, and a time before the epoch keeps its sign.
  for (const Case& c : std::vector<Case>{{1500, "D1/42/9/1.5"},
                                         {1000, "D1/42/9/1.0"},
                                         {std::nullopt, "D1/42/9/0.0"},
                                         {0, "D1/42/9/0.0"},
                                         {1'700'000'000'123, "D1/42/9/1700000000.123"},
                                         {1'700'000'000'000, "D1/42/9/1700000000.0"},
                                         {-1500, "D1/42/9/-1.5"}}) {
    EXPECT_EQ(posterCacheKey("D1", fileItem(42, "a.mov", Badge::keptOffline, 9, c.modified)), c.key);
  }
}

// A service that answers the capability word and one pin reply.
struct PinStandIn : DaemonRequesting {
  uint64_t word = CAP_READINESS;
  Result<Bytes, DaemonError> reply = Bytes{};
  // Mutable because request() is const and still has to record what it was sent.
  mutable std::vector<Bytes> pins;
  Result<Bytes, DaemonError> request(DaemonOp op, BodyView payload) const override {
    // The capability question is answered without being recorded, so pins holds what was sent to
    // change the item, and its size tells how often that happened.
    if (op == DaemonOp::capabilities) {
      Bytes out;
      wire::put_u64(out, word);
      return out;
    }
    // A failed expectation does not stop the call: an unexpected operation fails the test but is
    // still recorded and answered with the pin reply.
    EXPECT_EQ(op, DaemonOp::pin);
    pins.emplace_back(payload.begin(), payload.end());
    return reply;
  }
};

// Builds an online-only reply of eight bytes for each number, then one optional byte for the state
// of the storage disk. Five numbers make 40 bytes; six with the disk byte make 49.
Bytes figures(std::vector<uint64_t> numbers, std::optional<uint8_t> disk = std::nullopt) {
  Bytes out;
  for (uint64_t n : numbers) wire::put_u64(out, n);
  if (disk) out.push_back(*disk);
  return out;
}

TEST(BrowserActions, KeepOfflineReplies) {
  const MWItem clip = fileItem(42, "clip.mov");
  struct Case {
    const char* what;
    Result<Bytes, DaemonError> reply;
    std::optional<std::string> note;
  };
  // A successful reply is judged by its length: nothing or seven bytes count as done, and eight
  // mean there was no room, even though the request itself succeeded. A failed request shows the
  // error's own description after the item's name.
  const std::vector<Case> cases = {
      {"done", Bytes{}, std::nullopt},
      {"seven bytes", Bytes(7, 1), std::nullopt},
      {"no room", Bytes(8, 0),
       "There is not enough room on this device to keep clip.mov offline. Settings, Storage shows what to free."},
      {"refused", Err(DaemonError{DaemonError::daemonError, "index busy"}),
       "clip.mov could not be kept offline: daemonError(\"index busy\")"},
      {"silent", Err(DaemonError{DaemonError::notConnected}), "clip.mov could not be kept offline: notConnected"},
  };
  for (const Case& c : cases) {
    PinStandIn service;
    service.reply = c.reply;
    EXPECT_EQ(keepOfflineOutcome(clip, service), c.note) << c.what;
    ASSERT_EQ(service.pins.size(), 1u);
    // The request is the item's id as eight bytes with the highest first, so 42 comes last of
    // them, followed by 1 for keeping offline.
    EXPECT_EQ(service.pins[0], (Bytes{0, 0, 0, 0, 0, 0, 0, 42, 1}));
  }
  PinStandIn old;
  // With no capabilities announced a folder cannot be kept in one request. The note comes before
  // any pin is sent, which the empty list of pins confirms.
  old.word = 0;
  EXPECT_EQ(keepOfflineOutcome(folderItem(3, "Dailies"), old),
            "Dailies is a folder, and this drive\u2019s service is too old to set a folder at once. Restart PELK DRIVE "
            "to update it.");
  EXPECT_TRUE(old.pins.empty());
}

TEST(BrowserActions, OnlineOnlyReplies) {
  const MWItem clip = fileItem(42, "clip.mov", Badge::keptOffline);
  struct Case {
    const char* what;
    Result<Bytes, DaemonError> reply;
    bool wasKept;
    std::optional<std::string> note;
  };
  // The first figure is what was freed, and a value above zero needs no note. The figures after it
  // are what was held back, one reason each in a fixed order, and a reason with zero is left out
  // of the sentence. Replies of no bytes or twelve bytes are too short for five figures and give
  // no note. Five figures leave out the storage disk; the sixth adds it, and the disk byte 2
  // changes "isn't connected" to "is read-only".
  const std::vector<Case> cases = {
      {"empty", Bytes{}, false, std::nullopt},
      {"twelve bytes", Bytes(12, 0), true, std::nullopt},
      {"freed", figures({5'000'000, 0, 0, 0, 0}), true, std::nullopt},
      {"nothing here", figures({0, 0, 0, 0, 0}), false, "Nothing of clip.mov was on this device. It stays on the drive."},
      {"nothing here, was kept", figures({0, 0, 0, 0, 0}), true,
       "Nothing of clip.mov was on this device. It stays on the drive. It\u2019s no longer kept offline."},
      {"waiting to upload", figures({0, 2'000'000, 0, 0, 0}), false,
       "Nothing of clip.mov could be cleared. Kept 2 MB waiting to upload."},
      {"all the reasons", figures({0, 1'000, 2'000, 3'000, 4'000, 5'000}), false,
       "Nothing of clip.mov could be cleared. Kept 1 KB waiting to upload, 2 KB in a save still running, 3 KB used "
       "by a file kept offline, 4 KB in Trash, 5 KB on your storage disk, which isn\u2019t connected."},
      {"a read-only disk", figures({0, 0, 0, 0, 0, 5'000}, 2), false,
       "Nothing of clip.mov could be cleared. Kept 5 KB on your storage disk, which is read-only."},
      {"the daemon's refusal",
       Err(DaemonError{DaemonError::daemonError,
                       "clip.mov is kept offline because Film is; free up space on Film instead [op ffde2c000000, class "
                       "unclassified]"}),
       true,
       "clip.mov wasn\u2019t made online only: clip.mov is kept offline because Film is; free up space on Film instead"},
      {"silent", Err(DaemonError{DaemonError::shortRead}), true, "clip.mov wasn\u2019t made online only: shortRead"},
      {"a refusal without words", Err(DaemonError{DaemonError::daemonError, ""}), true,
       "clip.mov wasn\u2019t made online only: daemonError(\"\")"},
  };
  for (const Case& c : cases) {
    PinStandIn service;
    service.reply = c.reply;
    // Whether the file was kept matters only when nothing was on the device: it adds the closing
    // sentence about no longer being kept offline. A refusal shows the daemon's words with the
    // bracketed ending cut off, and one without words falls back to the error's description.
    EXPECT_EQ(onlineOnlyOutcome(clip, service, c.wasKept), c.note) << c.what;
    ASSERT_EQ(service.pins.size(), 1u);
    // The same request as for keeping offline, with 0 as its last byte.
    EXPECT_EQ(service.pins[0], (Bytes{0, 0, 0, 0, 0, 0, 0, 42, 0}));
  }
}

}  // namespace
}  // namespace pelk::app::views
