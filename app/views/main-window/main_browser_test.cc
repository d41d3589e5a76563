// MainBrowser against the built pelkos-daemon serving a drive on its own socket, its object store
// a store of the test's that keeps what is put (and can hold uploads and downloads): what a folder
// lists and summarises, which badges the daemon's flags give, how listings of one generation drop
// those of an older one, the view choice and the columns with the keys they leave in
// defaults.json, and the sentences of keeping offline, making online only and copying in.
#include <gtest/gtest.h>

#include <sys/statvfs.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/testing/served_save.h"
#include "app/account/testing/qt_loop.h"
#include "app/models/testing/stored_daemon.h"
#include "app/spine/daemon/testing/reply_text.h"
#include "app/views/main-window/main_browser.h"
#include "app/views/main-window/model/view_choice.h"
#include "app/views/main-window/page_fields.h"
#include "app/views/main-window/testing/folder_tree.h"
#include "app/views/main-window/testing/relay_requester.h"
#include "daemon/core/stores/stores.h"
#include "daemon/service/serve/wire/put.h"
#include "platform/files.h"
#include "platform/text.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::app::views {
namespace {

namespace fs = std::filesystem;
using pelk::app::testing::replyText;
using account::testing::guiApp;
using account::testing::spinUntil;
using smb::adapter::testing::ServedDaemon;

std::vector<std::string> namesOf(const std::vector<MWItem>& items) {
  std::vector<std::string> out;
  for (const MWItem& i : items) out.push_back(i.name);
  return out;
}
const MWItem* named(const std::vector<MWItem>& items, const std::string& name) {
  for (const MWItem& i : items) {
    if (i.name == name) return &i;
  }
  return nullptr;
}
bool loaded(const MWPhase& phase) { return std::holds_alternative<MWPhase::Loaded>(phase.state); }
bool loaded(const MWPage& page) { return loaded(page.phase); }
std::optional<std::string> failedText(const MWPhase& phase) {
  if (auto* f = std::get_if<MWPhase::Failed>(&phase.state)) return f->sentence;
  return std::nullopt;
}

// The lines the application logs while it lives.
class LogLines {
 public:
  LogLines() : previous_(desktop::setLogSink([this](std::string_view l) { lines_.emplace_back(l); })) {}
  ~LogLines() { desktop::setLogSink(std::move(previous_)); }
  bool has(const std::string& line) const { return std::find(lines_.begin(), lines_.end(), line) != lines_.end(); }
  size_t count(const std::string& part) const {
    return static_cast<size_t>(
        std::count_if(lines_.begin(), lines_.end(), [&](const std::string& l) { return l.find(part) != std::string::npos; }));
  }
  std::string all() const {
    std::string out;
    for (const std::string& l : lines_) out += l + "\n";
    return out;
  }

 private:
  std::vector<std::string> lines_;
  desktop::LogSink previous_;
};

class ServedBrowser : public ::testing::Test {
 protected:
  void SetUp() override { guiApp(); }

  // The daemon on a tmpfs of `diskBytes` (far above every floor unless told otherwise).
  void start(uint64_t diskBytes = models::testing::kRoomDiskBytes) {
    auto prepared = stored.prepare(PELKOS_DAEMON_PATH, diskBytes);
    ASSERT_TRUE(prepared.ok()) << prepared.error();
    auto started = served->start();
    ASSERT_TRUE(started.ok()) << started.error();
    drive = std::make_shared<DaemonClient>(served->drive_socket(), 30);
    relay = std::make_shared<testing::RelayRequester>(drive);
    studio.id = served->drive_id();
    studio.name = "Studio";
  }
  std::unique_ptr<MainBrowser> browser() {
    BrowserPieces pieces;
    auto to = relay;
    const std::string socket = served->drive_socket();
    pieces.clientFor = [to, socket](const std::string& s) -> BrowserPieces::Client {
      if (s == socket) return to;
      return std::make_shared<DaemonClient>(s, 30);
    };
    pieces.defaults = &defaults;
    pieces.renames = renames;
    return std::make_unique<MainBrowser>(pieces);
  }

  uint64_t folder(uint64_t parent, const std::string& name) {
    auto made = models::testing::makeFolderThroughDaemon(*drive, parent, name);
    EXPECT_TRUE(made.ok()) << name << ": " << (made.ok() ? "" : made.error());
    return made.value_or(0);
  }
  uint64_t save(uint64_t parent, const std::string& name, const std::string& content) {
    const std::string staged = served->stage_dir() + "/staged-" + std::to_string(++saved);
    auto made = models::testing::saveIntoThroughDaemon(*drive, parent, name, staged, content);
    EXPECT_TRUE(made.ok()) << name << ": " << (made.ok() ? "" : made.error()) << served->log();
    return made.value_or(0);
  }
  Result<Bytes, DaemonError> pin(uint64_t id, bool keep) {
    Bytes body;
    wire::put_u64(body, id);
    wire::put_u8(body, keep ? 1 : 0);
    return drive->request(DaemonOp::pin, body);
  }
  // Waits until nothing in the folder owes bytes to the store.
  void uploaded(uint64_t parent) {
    const std::string container = parent == 0 ? std::string(kRootContainer) : std::to_string(parent);
    ASSERT_TRUE(pelk::testing::eventually([&] {
      auto items = listContainer(container, *drive);
      return items.ok() && std::none_of(items->begin(), items->end(), [](const FileProviderItem& i) { return i.owed; });
    })) << served->log();
  }
  // Runs the GUI loop until every listing has ended.
  void settle(MainBrowser& b) { ASSERT_TRUE(spinUntil([&] { return b.running() == 0; })); }
  void openStudio(MainBrowser& b) {
    b.open(studio, served->drive_socket(), std::nullopt);
    settle(b);
    ASSERT_TRUE(loaded(b.page())) << failedText(b.page().phase).value_or("") << served->log();
  }
  void go(MainBrowser& b, std::vector<MWCrumb> trail) {
    b.setTrail(std::move(trail));
    b.relist(false);
    settle(b);
  }
  desktop::Defaults storedAgain() const { return desktop::Defaults(home.path() + "/defaults.json"); }

  models::testing::StoredDaemon stored;
  faultstore::KeepingStore& store = stored.store;
  std::unique_ptr<ServedDaemon>& served = stored.served;
  pelk::testing::TempDir home{"browser-home"};
  std::shared_ptr<DaemonClient> drive;
  std::shared_ptr<testing::RelayRequester> relay;
  desktop::Defaults defaults{home.path() + "/defaults.json"};
  platform::RenameCalls renames = platform::RenameCalls::live();
  MWDrive studio;
  int saved = 0;
};

TEST_F(ServedBrowser, TheRootAndAFolderListInTheDaemonsOrderWithoutHiddenNames) {
  start();
  const uint64_t film = folder(0, "Film");
  folder(0, ".hidden");
  const uint64_t bundle = folder(0, "Edit.fcpbundle");
  save(0, ".DS_Store", "finder");
  save(0, "notes.txt", "n");
  save(0, "Alpha.txt", "a");
  folder(0, "beta");
  save(film, "b.mov", "bb");
  save(film, "a.mov", "a");
  save(film, ".secret", "s");
  (void)bundle;

  auto b = browser();
  openStudio(*b);
  // The daemon's own order, less the names that begin with a dot.
  auto raw = listContainer(kRootContainer, *drive);
  ASSERT_TRUE(raw.ok());
  std::vector<std::string> expected;
  for (const FileProviderItem& i : *raw) {
    if (!i.name.starts_with('.')) expected.push_back(i.name);
  }
  EXPECT_EQ(expected.size(), 5u);
  EXPECT_EQ(namesOf(b->page().items), expected);
  EXPECT_EQ(b->listed().at(0).items, b->page().items);
  const MWItem* package = named(b->page().items, "Edit.fcpbundle");
  ASSERT_TRUE(package);
  EXPECT_FALSE(package->isFolder);
  EXPECT_TRUE(package->residencyUnknown);  // empty: its summary gives no badge
  EXPECT_EQ(package->badge, Badge::onlineOnly);
  EXPECT_TRUE(b->page().summaries.contains(package->id));
  EXPECT_EQ(b->page().summaries.size(), 3u);  // Film, Edit.fcpbundle and beta; not .hidden
  EXPECT_EQ(b->page().summaries.at(film).items, 2);

  go(*b, {{film, "Film"}});
  ASSERT_TRUE(loaded(b->page()));
  EXPECT_EQ(namesOf(b->page().items), (std::vector<std::string>{"a.mov", "b.mov"}));
  EXPECT_EQ(title(b->page()), "Film");
}

TEST_F(ServedBrowser, SummariesReadinessAndBadges) {
  start();
  // Sixty subfolders: the first 48 in the daemon's order get summaries.
  const uint64_t many = folder(0, "many");
  for (int i = 0; i < 60; ++i) folder(many, "sub" + std::string(i < 10 ? "0" : "") + std::to_string(i));
  // 24 folders below a subfolder are walked whole, 25 are not.
  const uint64_t walks = folder(0, "walks");
  const uint64_t deep24 = folder(walks, "deep24");
  const uint64_t deep25 = folder(walks, "deep25");
  for (int i = 0; i < 24; ++i) folder(deep24, "f" + std::to_string(i));
  for (int i = 0; i < 25; ++i) folder(deep25, "f" + std::to_string(i));
  // One subfolder whose only file is kept offline, one with an upload under way.
  const uint64_t keptFolder = folder(walks, "kept");
  const uint64_t upFolder = folder(walks, "up");
  const uint64_t keptFile = save(keptFolder, "kept.mov", std::string(3000, 'k'));
  // Files of every residency the listing tells.
  const uint64_t states = folder(0, "states");
  const uint64_t keptHere = save(states, "kept.mov", std::string(4000, 'a'));
  save(states, "here.mov", std::string(4000, 'b'));
  const uint64_t cloud = save(states, "cloud.mov", std::string(4000, 'c'));
  const uint64_t coming = save(states, "coming.mov", std::string(4000, 'd'));
  uploaded(states);
  uploaded(keptFolder);
  ASSERT_TRUE(pin(keptFile, true).ok());
  ASSERT_TRUE(pin(keptHere, true).ok());
  ASSERT_TRUE(pin(cloud, false).ok());
  ASSERT_TRUE(pin(coming, false).ok());
  {
    std::lock_guard hold(store.mu);
    store.hold_puts = true;
    store.hold_reads = true;
  }
  auto kept = pin(coming, true);  // its download waits on the store
  ASSERT_TRUE(kept.ok() && kept->empty()) << replyText(kept);
  save(states, "up.mov", std::string(4000, 'e'));
  save(upFolder, "up.mov", std::string(4000, 'f'));

  auto b = browser();
  openStudio(*b);
  go(*b, {{many, "many"}});
  ASSERT_TRUE(loaded(b->page()));
  ASSERT_EQ(b->page().items.size(), 60u);
  EXPECT_EQ(b->page().summaries.size(), 48u);
  for (size_t i = 0; i < 60; ++i) {
    const MWItem& item = b->page().items[i];
    EXPECT_EQ(b->page().summaries.contains(item.id), i < 48) << item.name;
    if (i >= 48) {
      EXPECT_TRUE(item.residencyUnknown) << item.name;
      EXPECT_EQ(item.badge, Badge::onlineOnly) << item.name;
    }
  }

  relay->forget();
  go(*b, {{walks, "walks"}});
  ASSERT_TRUE(loaded(b->page()));
  const std::vector<uint64_t> asked = relay->readinessAsked();
  const auto wasAsked = [&](uint64_t id) { return std::find(asked.begin(), asked.end(), id) != asked.end(); };
  EXPECT_TRUE(wasAsked(deep24));  // a whole walk of empty folders: nothing below is anything but kept
  EXPECT_FALSE(wasAsked(deep25));
  EXPECT_TRUE(wasAsked(keptFolder));
  EXPECT_FALSE(wasAsked(upFolder));
  EXPECT_EQ(named(b->page().items, "up")->badge, Badge::uploading);
  EXPECT_FALSE(named(b->page().items, "up")->residencyUnknown);
  EXPECT_FALSE(named(b->page().items, "kept")->residencyUnknown);

  go(*b, {{states, "states"}});
  ASSERT_TRUE(loaded(b->page()));
  struct Want {
    const char* name;
    Badge badge;
  };
  for (const Want& w : std::vector<Want>{{"kept.mov", Badge::keptOffline},
                                         {"here.mov", Badge::onThisMac},
                                         {"cloud.mov", Badge::onlineOnly},
                                         {"coming.mov", Badge::downloading},
                                         {"up.mov", Badge::uploading}}) {
    const MWItem* item = named(b->page().items, w.name);
    ASSERT_TRUE(item) << w.name;
    EXPECT_EQ(item->badge, w.badge) << w.name;
    EXPECT_FALSE(item->residencyUnknown) << w.name;
  }
  {
    std::lock_guard hold(store.mu);
    store.hold_puts = false;
    store.hold_reads = false;
  }
}

TEST_F(ServedBrowser, OnlyTheCurrentListingPublishes) {
  start();
  const uint64_t a = folder(0, "a");
  const uint64_t bFolder = folder(0, "b");
  save(a, "in-a.txt", "a");
  save(bFolder, "in-b.txt", "b");
  auto b = browser();
  openStudio(*b);

  // Two quick navigations: the first, answered last, is dropped.
  relay->hold(a);
  b->setTrail({{a, "a"}});
  b->relist(false);
  ASSERT_TRUE(spinUntil([&] { return relay->waiting(a) == 1; }));
  b->setTrail({{bFolder, "b"}});
  b->relist(false);
  ASSERT_TRUE(spinUntil([&] { return loaded(b->page()); }));
  EXPECT_EQ(namesOf(b->page().items), (std::vector<std::string>{"in-b.txt"}));
  const uint64_t current = b->generation();
  ASSERT_EQ(b->running(), 1);
  bool firstEnded = false;
  QObject::connect(b.get(), &MainBrowser::listingEnded, b.get(), [&](uint64_t g) { firstEnded = g + 1 == current; });
  relay->release(a);
  ASSERT_TRUE(spinUntil([&] { return firstEnded; }));
  EXPECT_EQ(b->running(), 0);
  EXPECT_EQ(namesOf(b->page().items), (std::vector<std::string>{"in-b.txt"}));
  EXPECT_EQ(title(b->page()), "b");

  // The beat while a listing runs only says so.
  LogLines log;
  relay->hold(bFolder);
  b->beat();
  ASSERT_EQ(b->running(), 1);
  const uint64_t refreshing = b->generation();
  b->beat();
  EXPECT_EQ(b->generation(), refreshing);
  EXPECT_TRUE(log.has("pelkDrive[main-win] info: beat skipped on b: the last listing is still running, so the page "
                      "may be up to one beat older"))
      << log.all();
  relay->release(bFolder);
  settle(*b);

  // A refresh that changes nothing publishes nothing.
  int published = 0;
  QObject::connect(b.get(), &MainBrowser::pageChanged, b.get(), [&] { ++published; });
  b->beat();
  settle(*b);
  EXPECT_EQ(published, 0);

  // A quiet refresh that fails keeps the page; only the line says so, an error once the next beat
  // fails too.
  relay->fail(bFolder, DaemonError{DaemonError::notConnected});
  const std::vector<MWItem> shown = b->page().items;
  const std::string failed = "pelkDrive[main-win] error: list b on " + studio.id + " failed: notConnected";
  b->beat();
  settle(*b);
  EXPECT_TRUE(loaded(b->page()));
  EXPECT_EQ(b->page().items, shown);
  EXPECT_EQ(published, 0);
  EXPECT_TRUE(log.has("pelkDrive[main-win] default: list b on " + studio.id +
                      " failed, its page kept for the next beat: notConnected"))
      << log.all();
  EXPECT_FALSE(log.has(failed)) << log.all();
  b->beat();
  settle(*b);
  EXPECT_EQ(b->page().items, shown);
  EXPECT_TRUE(log.has(failed)) << log.all();
  // The same failure in navigation shows it.
  b->relist(false);
  settle(*b);
  EXPECT_EQ(failedText(b->page().phase),
            "b could not be listed: PELK DRIVE did not answer for this drive (notConnected). Try again in a moment.");
  // The beat on a failed page does nothing at all.
  const uint64_t failedAt = b->generation();
  b->beat();
  EXPECT_EQ(b->generation(), failedAt);
  relay->heal(bFolder);

  // No drive while a listing runs: its result is dropped.
  relay->hold(bFolder);
  b->relist(false);
  ASSERT_TRUE(spinUntil([&] { return relay->waiting(bFolder) == 1; }));
  b->showNoDrive("No drives yet.");
  relay->release(bFolder);
  settle(*b);
  EXPECT_EQ(b->page().phase.state, (MWPhase{MWPhase::NoDrive{"No drives yet."}}.state));
  EXPECT_TRUE(b->page().items.empty());
  EXPECT_FALSE(b->driveID());
}

// Names other computers gave, made through the daemon: one the window cannot show as it is shows
// as the mount shows it, one that no form of fits is left out with one line however often the folder
// is listed again, and neither costs the folder its other items, in the page or in a column.
TEST_F(ServedBrowser, AFolderHoldingNamesFromAnotherComputerListsEveryOtherItem) {
  start();
  const uint64_t hostile = folder(0, "Hostile");
  const std::string tooLong = std::string(85, ':') + ".txt";
  struct Case {
    std::string made;
    std::optional<std::string> shown;  // none: left out
  };
  const std::vector<Case> cases = {
      {"a:b*c?d.txt", "a\uF022b\uF021c\uF025d.txt"},
      {"invoice\u202egpj.exe", "invoice\u202egpj.exe"},
      {"line one\nline two.txt", "line one\nline two.txt"},
      {"tab\there?.txt", "tab\there?.txt"},
      {tooLong, std::nullopt},
  };
  for (const Case& c : cases) save(hostile, c.made, "x");
  std::vector<std::string> neighbours;
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    neighbours.push_back(std::string("neighbour ") + letter + ".txt");
    save(hostile, neighbours.back(), "n");
  }
  const uint64_t odd = folder(hostile, "odd:folder");
  save(odd, "inside.txt", "i");

  LogLines log;
  auto b = browser();
  openStudio(*b);
  go(*b, {{hostile, "Hostile"}});
  ASSERT_TRUE(loaded(b->page())) << failedText(b->page().phase).value_or("");
  const std::vector<std::string> names = namesOf(b->page().items);
  EXPECT_EQ(names.size(), neighbours.size() + 5);
  for (const std::string& n : neighbours) EXPECT_TRUE(named(b->page().items, n)) << n;
  for (const Case& c : cases) {
    if (c.shown) {
      EXPECT_TRUE(named(b->page().items, *c.shown)) << c.made;
    }
  }
  const MWItem* oddFolder = named(b->page().items, "odd\uF022folder");
  ASSERT_TRUE(oddFolder);
  EXPECT_EQ(oddFolder->id, odd);
  EXPECT_EQ(b->page().summaries.at(odd).items, 1);
  const std::string line = "pelkDrive[main-win] error: left out an item named " + platform::quoted(tooLong) +
                           " in Hostile: not a name this window can show, even as the mount shows it; it stays "
                           "hidden here until it is renamed";
  EXPECT_TRUE(log.has(line)) << log.all();
  b->beat();
  settle(*b);
  EXPECT_EQ(log.count("left out an item named"), 1u) << log.all();

  // Into the folder the mount names with its substitute, and the same folder as a column.
  go(*b, {{hostile, "Hostile"}, {odd, oddFolder->name}});
  ASSERT_TRUE(loaded(b->page()));
  EXPECT_EQ(namesOf(b->page().items), (std::vector<std::string>{"inside.txt"}));
  b->pickView(MWView::columns);
  settle(*b);
  ASSERT_EQ(b->page().columns.size(), 2u);
  EXPECT_TRUE(std::holds_alternative<MWPhase::Loaded>(b->page().columns[1].phase.state));
  EXPECT_EQ(b->page().columns[1].items.size(), names.size());
}

// The page as the views take it draws the trail's names as the rows draw theirs: a crumb and the
// title say what would reorder or break them as escapes, while each crumb keeps its name to walk by.
TEST(PageFields, TheTrailAndTheTitleDrawNamesAsTheyAreOnDisk) {
  MWPage page;
  page.drive = MWDrive{"d1", "Studio"};
  page.trail = {{3, "line one\nline two"}, {4, "invoice\u202Egpj"}};
  const QVariantMap fields = pageFields(page);
  const QVariantList trail = fields.value("trail").toList();
  ASSERT_EQ(trail.size(), 2);
  EXPECT_EQ(trail[0].toMap().value("name").toString().toStdString(), "line one\nline two");
  EXPECT_EQ(trail[0].toMap().value("shownName").toString().toStdString(), "line one\\nline two");
  EXPECT_EQ(trail[1].toMap().value("shownName").toString().toStdString(), "invoice\\u{202E}gpj");
  EXPECT_EQ(fields.value("title").toString().toStdString(), "invoice\\u{202E}gpj");
  // Read back, the crumbs are the names on disk.
  EXPECT_EQ(pageFromFields(fields).trail, page.trail);
}

TEST_F(ServedBrowser, OpeningDrives) {
  start();
  const uint64_t a = folder(0, "a");
  auto b = browser();
  openStudio(*b);
  EXPECT_EQ(storedAgain().textValue(kShownDriveKey), studio.id);
  go(*b, {{a, "a"}});
  ASSERT_TRUE(defaults.remove(kShownDriveKey).ok());

  // The drive already shown, newer: only the page's drive changes.
  MWDrive newer = studio;
  newer.mounted = true;
  newer.line = "Mounted";
  const uint64_t before = b->generation();
  b->open(newer, served->drive_socket(), "/Volumes/pelk/x");
  EXPECT_EQ(b->generation(), before);
  EXPECT_EQ(b->page().drive, newer);
  EXPECT_EQ(b->page().trail, (std::vector<MWCrumb>{{a, "a"}}));
  EXPECT_EQ(b->mountRoot(), "/Volumes/pelk/x");
  EXPECT_EQ(storedAgain().textValue(kShownDriveKey), std::nullopt);

  // Another drive, here one whose service does not answer: nothing of the first is kept, and the
  // root's failure names the drive.
  MWDrive other{"OTHERDRIVE", "Archive"};
  const std::string nowhere = home.path() + "/nowhere.sock";
  b->open(other, nowhere, std::nullopt);
  EXPECT_TRUE(b->listed().empty());
  EXPECT_TRUE(b->page().trail.empty());
  EXPECT_EQ(storedAgain().textValue(kShownDriveKey), "OTHERDRIVE");
  settle(*b);
  EXPECT_EQ(failedText(b->page().phase), "Archive could not be listed: PELK DRIVE did not answer for this drive "
                                         "(notConnected). Try again in a moment.");
  // Without a socket nothing is listed and the page stays loading.
  b->open(studio, std::nullopt, std::nullopt);
  EXPECT_EQ(b->running(), 0);
  EXPECT_TRUE(std::holds_alternative<MWPhase::Loading>(b->page().phase.state));
}

TEST_F(ServedBrowser, ViewChoicesAndTheirKeys) {
  start();
  const uint64_t docs = folder(0, "docs");  // automatic: the list
  save(docs, "a.txt", "a");
  save(docs, "b.pdf", "b");
  save(docs, "c.mov", "c");
  const uint64_t mixed = folder(0, "mixed");
  folder(mixed, "inner");
  save(mixed, "c.mov", "c");
  const uint64_t folders = folder(0, "folders");
  folder(folders, "inner");
  const uint64_t empty = folder(0, "empty");
  auto b = browser();
  openStudio(*b);

  go(*b, {{docs, "docs"}});
  const std::string docsKey = viewKey(studio.id, docs);
  ASSERT_TRUE(defaults.set(docsKey, std::string("mosaic")).ok());
  b->pickView(MWView::list);
  EXPECT_EQ(b->page().picked, std::nullopt);
  EXPECT_EQ(storedAgain().textValue(docsKey), std::nullopt);
  b->pickView(MWView::mosaic);
  EXPECT_EQ(b->page().picked, MWView::mosaic);
  EXPECT_EQ(storedAgain().textValue(docsKey), "mosaic");
  EXPECT_EQ(storedAgain().boolValue(columnsKey(studio.id)), false);

  for (auto [id, name] : std::vector<std::pair<uint64_t, const char*>>{{mixed, "mixed"}, {folders, "folders"}, {empty, "empty"}}) {
    go(*b, {{id, name}});
    b->pickView(MWView::list);
    EXPECT_EQ(b->page().picked, MWView::list) << name;
    EXPECT_EQ(storedAgain().textValue(viewKey(studio.id, id)), "list") << name;
    b->pickView(MWView::mosaic);
    EXPECT_EQ(b->page().picked, std::nullopt) << name;
    EXPECT_EQ(storedAgain().textValue(viewKey(studio.id, id)), std::nullopt) << name;
  }
  // The stored choice comes back with the folder.
  go(*b, {{docs, "docs"}});
  EXPECT_EQ(b->page().picked, MWView::mosaic);
  // Without a drive nothing is written.
  auto none = browser();
  none->pickView(MWView::columns);
  EXPECT_EQ(storedAgain().boolValue(columnsKey(studio.id)), false);
}

TEST_F(ServedBrowser, Columns) {
  start();
  const uint64_t a = folder(0, "a");
  const uint64_t bFolder = folder(a, "b");
  const uint64_t c = folder(bFolder, "c");
  save(c, "deep.txt", "d");
  const uint64_t other = folder(0, "other");
  auto b = browser();
  openStudio(*b);

  b->pickView(MWView::columns);
  settle(*b);
  EXPECT_EQ(storedAgain().boolValue(columnsKey(studio.id)), true);
  EXPECT_EQ(b->page().picked, MWView::columns);
  EXPECT_TRUE(b->page().columns.empty());  // the root is the page's own column
  go(*b, {{a, "a"}, {bFolder, "b"}, {c, "c"}});
  ASSERT_EQ(b->page().columns.size(), 3u);
  EXPECT_EQ(b->page().columns[0].name, "Studio");
  EXPECT_EQ(b->page().columns[0].id, 0u);
  EXPECT_EQ(b->page().columns[1].name, "a");
  EXPECT_EQ(b->page().columns[2].name, "b");
  for (const MWColumn& col : b->page().columns) EXPECT_TRUE(loaded(col.phase)) << col.name;
  EXPECT_EQ(namesOf(b->page().columns[2].items), (std::vector<std::string>{"c"}));
  EXPECT_EQ(namesOf(b->page().items), (std::vector<std::string>{"deep.txt"}));
  // A folder's badge in a column is the one its parent's listing found.
  EXPECT_EQ(b->page().columns[0].items, b->listed().at(0).items);

  // Up to a: b and c leave the caches.
  b->openCrumb(0);
  EXPECT_EQ(b->listed().count(bFolder) + b->listed().count(c), 0u);
  // Shown at once from the column cache, then refreshed.
  EXPECT_TRUE(loaded(b->page()));
  settle(*b);
  ASSERT_EQ(b->page().columns.size(), 1u);

  // A column failing with nothing older to show says so; once listed, it keeps its items.
  LogLines log;
  relay->fail(a, DaemonError{DaemonError::shortRead});
  go(*b, {{a, "a"}, {bFolder, "b"}});
  ASSERT_EQ(b->page().columns.size(), 2u);
  EXPECT_TRUE(loaded(b->page().columns[1].phase));  // a was listed before
  b->openCrumb(-1);
  settle(*b);
  go(*b, {{a, "a"}, {bFolder, "b"}});
  ASSERT_EQ(b->page().columns.size(), 2u);
  EXPECT_EQ(failedText(b->page().columns[1].phase),
            "This folder could not be listed: PELK DRIVE did not answer for this drive (shortRead). Try again in a "
            "moment.");
  EXPECT_TRUE(b->page().columns[1].items.empty());
  EXPECT_TRUE(loaded(b->page()));  // the page itself is not touched
  EXPECT_TRUE(log.has("pelkDrive[main-win] error: list column " + std::to_string(a) + " on " + studio.id +
                      " failed: shortRead"))
      << log.all();
  relay->heal(a);
  b->relist(true);
  settle(*b);
  EXPECT_EQ(namesOf(b->page().columns[1].items), (std::vector<std::string>{"b"}));
  EXPECT_TRUE(b->unread().empty());
  relay->fail(a, DaemonError{DaemonError::shortRead});
  b->relist(true);
  settle(*b);
  EXPECT_EQ(namesOf(b->page().columns[1].items), (std::vector<std::string>{"b"}));
  relay->heal(a);

  // Picking list writes the flag false and empties the columns without a relist.
  const uint64_t at = b->generation();
  b->pickView(MWView::list);
  EXPECT_EQ(b->generation(), at);
  EXPECT_TRUE(b->page().columns.empty());
  EXPECT_EQ(storedAgain().boolValue(columnsKey(studio.id)), false);
  // A folder whose own key holds "columns" opens in the column view.
  ASSERT_TRUE(defaults.set(viewKey(studio.id, other), std::string("columns")).ok());
  go(*b, {{other, "other"}});
  EXPECT_EQ(b->page().picked, MWView::columns);
  ASSERT_EQ(b->page().columns.size(), 1u);
  EXPECT_EQ(b->page().columns[0].name, "Studio");
}

// In the column view a folder's row carries the badge its parent's listing found. A folder kept
// offline from its row and then opened is on the trail: its row in the parent's column follows
// the daemon within a beat, rather than saying "Downloading" until the person goes back up.
TEST_F(ServedBrowser, AFolderOnTheColumnsTrailFollowsItsFilesWithinABeat) {
  start();
  const uint64_t clips = folder(0, "Clips");
  std::vector<uint64_t> files;
  for (int i = 0; i < 5; ++i) {
    files.push_back(save(clips, "c" + std::to_string(i) + ".mov", std::string(3000, static_cast<char>('a' + i))));
  }
  uploaded(clips);
  for (uint64_t id : files) ASSERT_TRUE(pin(id, false).ok());
  auto b = browser();
  openStudio(*b);
  b->pickView(MWView::columns);
  settle(*b);
  {
    std::lock_guard hold(store.mu);
    store.hold_reads = true;  // the downloads wait, so the parent's listing sees them under way
  }
  QFuture<void> kept = b->keepOffline(*named(b->page().items, "Clips"), served->drive_socket());
  ASSERT_TRUE(spinUntil([&] { return kept.isFinished(); }));
  settle(*b);
  EXPECT_EQ(named(b->page().items, "Clips")->badge, Badge::downloading);
  go(*b, {{clips, "Clips"}});
  ASSERT_EQ(b->page().columns.size(), 1u);
  EXPECT_EQ(named(b->page().columns[0].items, "Clips")->badge, Badge::downloading);

  {
    std::lock_guard hold(store.mu);
    store.hold_reads = false;
  }
  ASSERT_TRUE(pelk::testing::eventually([&] {
    auto items = listContainer(std::to_string(clips), *drive);
    return items.ok() &&
           std::all_of(items->begin(), items->end(), [](const FileProviderItem& i) { return i.resident; });
  })) << served->log();
  b->beat();
  settle(*b);
  for (const MWItem& file : b->page().items) EXPECT_EQ(file.badge, Badge::keptOffline) << file.name;
  const MWItem& row = *named(b->page().columns[0].items, "Clips");
  EXPECT_TRUE(row.badge == Badge::onThisMac || row.badge == Badge::keptOffline) << rawValue(row.badge);
  EXPECT_FALSE(row.residencyUnknown);
  EXPECT_EQ(b->listed().at(0).summaries.at(clips).badge, row.badge);
}

TEST_F(ServedBrowser, KeepOfflineAndOnlineOnly) {
  start();
  const uint64_t film = folder(0, "Film");
  save(film, "clip.mov", std::string(5000, 'c'));
  const uint64_t notesID = save(0, "notes.txt", std::string(5000, 'n'));
  uploaded(film);
  uploaded(0);
  ASSERT_TRUE(pin(film, true).ok());
  auto b = browser();
  openStudio(*b);
  go(*b, {{film, "Film"}});
  const MWItem clip = *named(b->page().items, "clip.mov");
  EXPECT_EQ(clip.badge, Badge::keptOffline);

  LogLines log;
  QFuture<void> refused = b->makeOnlineOnly(clip, served->drive_socket(), true);
  ASSERT_TRUE(spinUntil([&] { return refused.isFinished(); }));
  const std::string refusal =
      "clip.mov wasn\u2019t made online only: clip.mov is kept offline because Film is; free up space on Film instead";
  EXPECT_EQ(b->page().note, refusal);
  EXPECT_TRUE(log.has("pelkDrive[main-win] error: online only clip.mov: " + refusal)) << log.all();
  settle(*b);
  EXPECT_EQ(b->page().note, refusal);  // the quiet relist keeps it

  // A successful action after a failed one clears the note.
  go(*b, {});
  MWItem notes = *named(b->page().items, "notes.txt");
  EXPECT_EQ(notes.badge, Badge::onThisMac);
  QFuture<void> freed = b->makeOnlineOnly(notes, served->drive_socket(), false);
  ASSERT_TRUE(spinUntil([&] { return freed.isFinished(); }));
  EXPECT_EQ(b->page().note, std::nullopt);
  settle(*b);
  EXPECT_EQ(named(b->page().items, "notes.txt")->badge, Badge::onlineOnly);
  // Once more: nothing is here now.
  QFuture<void> again = b->makeOnlineOnly(notes, served->drive_socket(), false);
  ASSERT_TRUE(spinUntil([&] { return again.isFinished(); }));
  EXPECT_EQ(b->page().note, "Nothing of notes.txt was on this device. It stays on the drive.");
  QFuture<void> kept = b->keepOffline(notes, served->drive_socket());
  ASSERT_TRUE(spinUntil([&] { return kept.isFinished(); }));
  EXPECT_EQ(b->page().note, std::nullopt);
  settle(*b);
  (void)notesID;
  EXPECT_NE(named(b->page().items, "notes.txt")->badge, Badge::onlineOnly);

  // A folder on a service too old to set one at once: nothing is sent.
  auto old = std::make_shared<testing::FolderTree>();
  old->capabilities = 0;
  BrowserPieces pieces;
  pieces.clientFor = [old](const std::string&) -> BrowserPieces::Client { return old; };
  pieces.defaults = &defaults;
  MainBrowser onOld(pieces);
  MWItem dailies;
  dailies.id = 3;
  dailies.name = "Dailies";
  dailies.isFolder = true;
  QFuture<void> tooOld = onOld.keepOffline(dailies, "old.sock");
  ASSERT_TRUE(spinUntil([&] { return tooOld.isFinished(); }));
  EXPECT_EQ(onOld.page().note, "Dailies is a folder, and this drive\u2019s service is too old to set a folder at once. "
                               "Restart PELK DRIVE to update it.");
  for (const auto& sent : old->sent()) EXPECT_NE(sent.op, DaemonOp::pin);
}

TEST_F(ServedBrowser, KeepingOfflineWithoutRoom) {
  // The daemon keeps a file offline only within the disk's room above its floor (20 GiB and 2 % of
  // the disk): a disk 16 MB above it has no room for a 64 MB clip.
  const uint64_t margin = uint64_t{16} << 20;
  const uint64_t bytes = (stores::kMacFloor + margin) / 98 * 100;
  start(bytes);
  const uint64_t clipID = save(0, "clip.mov", std::string(uint64_t{64} << 20, 'x'));
  uploaded(0);
  auto freed = pin(clipID, false);
  ASSERT_TRUE(freed.ok()) << replyText(freed);
  auto b = browser();
  openStudio(*b);
  const MWItem clip = *named(b->page().items, "clip.mov");
  ASSERT_EQ(clip.badge, Badge::onlineOnly);
  QFuture<void> kept = b->keepOffline(clip, served->drive_socket());
  ASSERT_TRUE(spinUntil([&] { return kept.isFinished(); }));
  EXPECT_EQ(b->page().note,
            "There is not enough room on this device to keep clip.mov offline. Settings, Storage shows what to free.")
      << served->log();
}

// Renames onto a name of the drop's second file fail as a full disk would.
int refuseSecond(const char* from, const char* to) {
  if (platform::last_component(to) == "b.txt") {
    errno = ENOSPC;
    return -1;
  }
  return platform::RenameCalls::live().rename_noreplace(from, to);
}

TEST_F(ServedBrowser, CopyingInThreeFilesWhereTheSecondFails) {
  start();
  renames.rename_noreplace = refuseSecond;
  pelk::testing::TempDir mount("browser-mount");
  pelk::testing::TempDir dropped("browser-drop");
  for (const char* name : {"a.txt", "b.txt", "c.txt", "taken.txt"}) {
    ASSERT_TRUE(platform::replace_file(dropped.path() + "/" + name, name).ok());
  }
  fs::create_directories(mount.path() + "/Film");
  ASSERT_TRUE(platform::replace_file(mount.path() + "/Film/taken.txt", "another").ok());
  auto b = browser();
  b->open(studio, served->drive_socket(), mount.path());
  settle(*b);
  LogLines log;
  QFuture<void> copied = b->copyIn({dropped.path() + "/taken.txt", dropped.path() + "/a.txt",
                                    dropped.path() + "/b.txt", dropped.path() + "/c.txt"},
                                   CopyInTarget{mount.path() + "/Film", mount.path(), "Film", "Studio"});
  ASSERT_TRUE(spinUntil([&] { return copied.isFinished(); }));
  const std::string notes =
      "A different taken.txt is already in Film, so this one was added as taken 2.txt. b.txt was not copied: No space "
      "left on device";
  EXPECT_EQ(b->page().note, notes);
  EXPECT_TRUE(log.has("pelkDrive[main-win] default: copy in: " + notes)) << log.all();
  EXPECT_TRUE(fs::exists(mount.path() + "/Film/a.txt"));
  EXPECT_FALSE(fs::exists(mount.path() + "/Film/b.txt"));
  EXPECT_TRUE(fs::exists(mount.path() + "/Film/c.txt"));
  EXPECT_TRUE(fs::exists(mount.path() + "/Film/taken 2.txt"));
  for (const auto& entry : fs::directory_iterator(mount.path() + "/Film")) {
    EXPECT_FALSE(entry.path().filename().string().starts_with(".pelk-copy-")) << entry.path();
  }
  // A drop with nothing to say clears the note.
  QFuture<void> quiet = b->copyIn({dropped.path() + "/c.txt"}, CopyInTarget{mount.path(), mount.path(), "Studio", "Studio"});
  ASSERT_TRUE(spinUntil([&] { return quiet.isFinished(); }));
  EXPECT_EQ(b->page().note, std::nullopt);
}

}  // namespace
}  // namespace pelk::app::views

