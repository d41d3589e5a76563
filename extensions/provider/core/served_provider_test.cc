// The provider against the built pelkos-daemon: a drive of 2,500 items enumerated page by page and
// followed through its changes, reads of a large file in widened ranges and whole, and every write:
// files, folders and packages made, saves on a current and a stale base, packages saved whole
// beside the original, renames (never over another item), deletions into the Trash.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "app/spine/daemon/file_records.h"
#include "app/spine/evict/domain_manager.h"
#include "daemon/service/serve/wire/put.h"
#include "extensions/provider/core/drive_domain.h"
#include "extensions/provider/core/extension.h"
#include "extensions/provider/core/item_facts.h"
#include "extensions/provider/testing/scripted_requester.h"
#include "platform/files.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::provider {
namespace {

namespace fs = std::filesystem;
using app::DaemonOp;
using smb::adapter::testing::ServedDaemon;
using testing::LogLines;

constexpr int64_t MiB = int64_t{1} << 20;
const std::string kLabel = "studio, 2026-12-28 10.00.00";

// Downloads go to a folder of the test's; signals are counted.
struct Manager final : DomainManager {
  std::string folder;
  // Guards signalled alone; folder is set once in SetUp, before the extension is built.
  std::mutex lock;
  std::vector<std::string> signalled;
  Result<std::string, Failure> temporaryDirectory() override { return folder; }
  void signalEnumerator(const std::string& c) override {
    std::lock_guard<std::mutex> g(lock);
    signalled.push_back(c);
  }
};

// Collects what one enumeration reports. Each didEnumerateItems call becomes its own entry in
// pages, so a test can check how the items were split into batches as well as which items came.
struct Items final : ItemObserver {
  std::vector<std::vector<FileProviderItem>> pages;
  // The outer optional is empty until the enumeration finishes; the inner one is empty when it
  // finished without a further page. A test therefore checks finished first and then *finished.
  std::optional<std::optional<Bytes>> finished;
  std::optional<ProviderError> error;
  void didEnumerateItems(const std::vector<FileProviderItem>& items) override { pages.push_back(items); }
  void finishEnumeratingUpToPage(const std::optional<Bytes>& next) override { finished = next; }
  void finishEnumeratingWithError(const ProviderError& e) override { error = e; }
};

// Collects one round of changes. The calls are counted apart from the items, so that an update
// call with an empty list would still show where a test expects no report at all.
struct ChangesSeen final : ChangeObserver {
  std::vector<FileProviderItem> updated;
  std::vector<std::string> deleted;
  int updateCalls = 0;
  // The anchor to go on from, and whether more changes are waiting behind it.
  std::optional<std::pair<Bytes, bool>> finished;
  std::optional<ProviderError> error;
  void didUpdateItems(const std::vector<FileProviderItem>& items) override {
    ++updateCalls;
    updated.insert(updated.end(), items.begin(), items.end());
  }
  void didDeleteItemsWithIdentifiers(const std::vector<std::string>& ids) override {
    deleted.insert(deleted.end(), ids.begin(), ids.end());
  }
  void finishEnumeratingChangesUpToSyncAnchor(const Bytes& anchor, bool more) override { finished = {anchor, more}; }
  void finishEnumeratingWithError(const ProviderError& e) override { error = e; }
};

// A client of the drive's socket, whose name the daemon gives the drive at its first start.
class LiveDrive final : public app::DaemonRequesting {
 public:
  explicit LiveDrive(const ServedDaemon& served) : served_(served) {}
  Result<Bytes, DaemonError> request(DaemonOp op, app::BodyView payload) const override {
    // The socket's path is read at each request and not in the constructor, because the fixture
    // builds this member before the daemon has been started.
    return app::DaemonClient(served_.drive_socket(), kProviderClientSeconds).request(op, payload);
  }

 private:
  // A reference, so the daemon must outlive this client; the fixture declares served ahead of
  // drive for that.
  const ServedDaemon& served_;
};

// The drive's client, with a hook the test may run before each request is sent.
class Interposer final : public app::DaemonRequesting {
 public:
  Interposer(const std::string& socket, std::function<void(DaemonOp)>& before)
      : client_(socket, kProviderClientSeconds), before_(before) {}
  Result<Bytes, DaemonError> request(DaemonOp op, app::BodyView payload) const override {
    // The hook runs on the requesting thread before anything is sent, so a test can change the
    // drive between what the provider has read and what it is about to write. Requests the test
    // makes through LiveDrive do not pass here.
    if (before_) before_(op);
    return client_.request(op, payload);
  }

 private:
  app::DaemonClient client_;
  // A reference to the fixture's hook, which lets a test set or clear it after the client was
  // made; a copy would keep whatever the hook was at that moment.
  std::function<void(DaemonOp)>& before_;
};

// What a create or modify handed to its completion. answered tells a completion that never ran
// from one that ran with nothing, and fetch is the flag that asks the system to download the
// contents again.
struct Written {
  std::optional<FileProviderItem> item;
  bool fetch = false;
  std::optional<ProviderError> error;
  bool answered = false;
};

class ServedProvider : public ::testing::Test {
 protected:
  // The order is fixed: the daemon starts, its drive answers, and only then is the extension
  // built, since it needs the drive's id and the folder of its socket. Each later step would work
  // on values that do not exist yet if it were moved up.
  void SetUp() override {
    auto started = served.start();
    ASSERT_TRUE(started.ok()) << started.error();
    // The drive's own socket comes up once the daemon has opened the drive.
    ASSERT_TRUE(pelk::testing::eventually([&] { return drive.request(DaemonOp::capabilities, {}).ok(); })) << served.log();
    // The extension is given only the folder; the last assertion checks that it arrives at the
    // same socket path by itself.
    container = served.drive_socket().substr(0, served.drive_socket().rfind('/'));
    manager->folder = downloads.path();
    extension = make(container);
    ASSERT_FALSE(extension->inert());
    ASSERT_EQ(extension->socketPath(), served.drive_socket());
  }

  // Builds an extension over the container `in`. Its callbacks read holdWork, clock and before
  // through the fixture when they are called, so a test may change these after the extension
  // exists and they take effect from the next use.
  std::unique_ptr<FileProviderExtension> make(const std::string& in) {
    ProviderSetup s;
    s.domainIdentifier = std::string(spine::kDriveDomainPrefix) + served.drive_id();
    s.displayName = "Work";
    s.container = in;
    s.manager = manager;
    // Work normally runs inside the call, so a completion has fired by the time the extension's
    // method returns and tests need no waiting. With holdWork set it is queued instead, and the
    // test decides when and in which order the pieces run.
    s.dispatch = [this](std::function<void()> work) {
      if (holdWork) held.push_back(std::move(work));
      else work();
    };
    s.millis = [this] { return clock(); };
    s.connect = [this](const std::string& socket) -> std::shared_ptr<const app::DaemonRequesting> {
      return std::make_shared<Interposer>(socket, before);
    };
    // A fixed label makes the names of conflict copies predictable.
    s.label = [] { return kLabel; };
    return std::make_unique<FileProviderExtension>(std::move(s));
  }

  // Creates an empty item straight on the drive, without the extension. The body is the parent's
  // id, a byte for folder or file, and the name; parent 0 is the root. The reply begins with the
  // new item's id in 8 bytes.
  uint64_t make(uint64_t parent, const std::string& name, bool folder) {
    Bytes body;
    wire::put_u64(body, parent);
    wire::put_u8(body, folder ? 1 : 0);
    wire::put_text(body, name);
    auto r = drive.request(DaemonOp::create, body);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().description());
    return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
  }

  // A file of the test's in the daemon's stage folder, where saves may come from.
  std::string staged(const std::string& name, const std::string& content) {
    const std::string path = served.stage_dir() + "/" + name;
    EXPECT_TRUE(platform::replace_file(path, content).ok());
    return path;
  }

  // Bytes saved as `name` in `parent` the way the SMB server saves a whole file.
  uint64_t save(uint64_t parent, const std::string& name, const std::string& content) {
    Bytes body;
    wire::put_u64(body, parent);
    wire::put_text(body, name);
    wire::put_text(body, staged(name + ".in", content));
    auto r = drive.request(DaemonOp::commit, body);
    EXPECT_TRUE(r.ok()) << name << ": " << (r.ok() ? "" : r.error().description()) << served.log();
    // A refused or short reply gives 0 after the expectation above has recorded it, so the test
    // goes on to its own checks.
    return r.ok() && r->size() >= 8 ? app::readWireU64(*r, 0) : 0;
  }

  // Asks through the extension, so the item carries what the framework would be told and not just
  // the daemon's record. A failed lookup is recorded and gives an empty item, which keeps callers
  // free of null checks.
  FileProviderItem item(uint64_t id) {
    std::optional<FileProviderItem> out;
    extension->itemForIdentifier(std::to_string(id), [&](auto i, auto) { out = i; });
    EXPECT_TRUE(out) << id;
    return out.value_or(FileProviderItem{});
  }

  // Lists a container through the app's listing, which leaves staging folders out; everyName is
  // the one to use when a stage itself must be seen. A listing that fails gives an empty vector.
  std::vector<std::string> names(const std::string& container) {
    auto listed = app::listContainer(container, drive);
    std::vector<std::string> out;
    if (listed.ok()) {
      for (const auto& i : *listed) out.push_back(i.name);
    }
    return out;
  }

  // Names of every live item of the drive, staging folders and all.
  std::set<std::string> everyName() {
    std::set<std::string> out;
    uint64_t after = 0;
    for (;;) {
      // Each request names the last id already seen and a page size of 1000.
      Bytes body;
      wire::put_u64(body, after);
      wire::put_u64(body, 1000);
      auto r = drive.request(DaemonOp::treePage, body);
      if (!r.ok()) return out;
      // The reply opens with one byte telling whether more follows and a big-endian count of four
      // bytes, so the records begin at offset 5. Count bytes 0, 0, 3, 232 mean 3 * 256 + 232 =
      // 1000 records.
      size_t cursor = 5;
      const Bytes& b = *r;
      const uint32_t n = static_cast<uint32_t>(b[1]) << 24 | static_cast<uint32_t>(b[2]) << 16 |
                         static_cast<uint32_t>(b[3]) << 8 | b[4];
      for (uint32_t i = 0; i < n; ++i) {
        // Eight bytes stand before each record and are skipped. The loop relies on
        // decodeItemRecord moving the cursor past the record it reads.
        cursor += 8;
        auto rec = app::decodeItemRecord(*r, cursor, ".root");
        if (rec.ok()) {
          out.insert(rec->name);
          // The last id decoded becomes the start of the next page.
          after = app::itemID(rec->identifier);
        }
      }
      if ((*r)[0] != 1) return out;
    }
  }

  // Runs createItem to its end and returns what the completion got. This works only while work is
  // not held; tests that hold work or need the progress call the extension directly. Without
  // explicit fields the call names contents, filename and parent.
  Written create(const ItemTemplate& t, std::optional<std::string> contents, uint64_t options = 0,
                 uint64_t fields = kFieldContents | kFieldFilename | kFieldParent) {
    Written w;
    extension->createItem(t, fields, std::move(contents), options, [&](auto i, uint64_t pending, bool fetch, auto e) {
      // No field may be left pending: a create either carries all it was given or fails.
      EXPECT_EQ(pending, 0u);
      w = {i, fetch, e, true};
    });
    EXPECT_TRUE(w.answered);
    return w;
  }

  // Runs modifyItem against a content version chosen by the caller, so a test can pass a stale or
  // malformed base. The metadata half of the version is left empty.
  Written modify(const ItemTemplate& t, const Bytes& base, uint64_t fields, std::optional<std::string> contents) {
    Written w;
    extension->modifyItem(t, ItemVersion{base, {}}, fields, std::move(contents),
                          [&](auto i, uint64_t, bool fetch, auto e) { w = {i, fetch, e, true}; });
    EXPECT_TRUE(w.answered);
    return w;
  }

  std::optional<ProviderError> remove(const std::string& id, const Bytes& base, uint64_t options) {
    // The outer optional shows whether the completion ran, the inner one whether it brought an
    // error. The expectation checks the first, and the return value flattens both to the error
    // alone.
    std::optional<std::optional<ProviderError>> out;
    extension->deleteItem(id, ItemVersion{base, {}}, options, [&](auto e) { out = e; });
    EXPECT_TRUE(out);
    return out.value_or(std::nullopt);
  }

  // A template for an item the drive does not know yet, under an identifier derived from its name.
  // Passing no type gives the untyped item that a re-import case needs.
  static ItemTemplate file(const std::string& name, const std::string& parent = ".root",
                           std::optional<ContentType> type = ContentType{"text/plain"}) {
    return {"provisional-" + name, name, parent, type, std::nullopt};
  }

  static Bytes version(const FileProviderItem& i) { return contentVersionBytes(i); }

  // The order of these members matters. drive refers to served, and extension comes last so that
  // it is destroyed first, while the manager, the queue, the clock and the hook its callbacks
  // reach are still alive.
  ServedDaemon served{PELKOS_DAEMON_PATH};
  LiveDrive drive{served};
  std::string container;
  pelk::testing::TempDir downloads{"provider-downloads"};
  std::shared_ptr<Manager> manager = std::make_shared<Manager>();
  bool holdWork = false;
  std::vector<std::function<void()>> held;
  std::function<int64_t()> clock = [] { return int64_t{0}; };
  std::function<void(DaemonOp)> before;
  std::unique_ptr<FileProviderExtension> extension;
};

TEST_F(ServedProvider, TheWorkingSetPagesTheWholeDriveInIdOrderAndFollowsItsChanges) {
  // 50 folders of 49 files: 2,500 items, then a staging folder with a folder and a file below it.
  std::vector<uint64_t> folders;
  for (int f = 0; f < 50; ++f) {
    folders.push_back(make(0, "folder " + std::to_string(f), true));
    for (int i = 0; i < 49; ++i) make(folders.back(), "file " + std::to_string(i) + ".txt", false);
  }
  // The stage has a folder and a file two levels down, so hiding only items with the stage's
  // prefix would still let Contents and Info.plist through.
  const uint64_t stage = make(0, ".pelk-pkg-provisional", true);
  make(make(stage, "Contents", true), "Info.plist", false);

  auto sets = extension->enumerator(std::string(app::kWorkingSetContainer));
  ASSERT_TRUE(sets.ok());
  const FileProviderEnumerator& workingSet = **sets;
  std::vector<size_t> sizes;
  std::vector<uint64_t> ids;
  Bytes page = initialPageSortedByDate();
  // The bound ends the walk if a page never leads to a last one; the sizes checked below would
  // then be wrong, and the test fails instead of hanging.
  for (int guard = 0; guard < 10; ++guard) {
    Items seen;
    workingSet.enumerateItems(seen, page);
    ASSERT_FALSE(seen.error) << seen.error->description();
    ASSERT_EQ(seen.pages.size(), 1u);
    sizes.push_back(seen.pages[0].size());
    for (const auto& i : seen.pages[0]) {
      ids.push_back(app::itemID(i.identifier));
      EXPECT_FALSE(i.name.starts_with(".pelk-pkg-") || i.name == "Contents" || i.name == "Info.plist") << i.name;
    }
    ASSERT_TRUE(seen.finished);
    if (!*seen.finished) break;
    ASSERT_EQ((*seen.finished)->size(), 8u);
    // A page's token is the id of the last item it gave, so the next page begins just after it and
    // needs no state between calls.
    EXPECT_EQ(app::readWireU64(**seen.finished, 0), ids.back());
    page = **seen.finished;
  }
  // 50 folders and 50 * 49 files make 2,500 items; the stage and the two items below it would
  // bring the count to 2,503.
  EXPECT_EQ(sizes, (std::vector<size_t>{1000, 1000, 500}));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // Distinct ids in rising order show that no item was repeated or taken back at a page border.
  EXPECT_EQ(std::set<uint64_t>(ids.begin(), ids.end()).size(), 2500u);
  EXPECT_EQ(names(".root").size(), 50u);  // the staging folder is not listed either

  // Changes: an add, a rename, a pin and a deletion, each reported once the journal has them.
  Bytes anchor;
  workingSet.currentSyncAnchor([&](const Bytes& a) { anchor = a; });
  // The working set's anchor is two 64-bit numbers, the journal's epoch first. A folder's anchor
  // is 32 bytes, a form of its own.
  ASSERT_EQ(anchor.size(), 16u);
  ASSERT_NE(app::readWireU64(anchor, 0), 0u);
  auto folderEnumerator = extension->enumerator(std::to_string(folders[1]));
  Bytes folderAnchor;
  (*folderEnumerator)->currentSyncAnchor([&](const Bytes& a) { folderAnchor = a; });
  // Both anchors are taken before the four changes below, because enumeration reports only what
  // came after the anchor it is given.
  ASSERT_EQ(folderAnchor.size(), 32u);

  const uint64_t added = make(0, "added.txt", false);
  const FileProviderItem renamedBefore = (*app::listContainer(std::to_string(folders[1]), drive))[0];
  ItemTemplate renamed = file("renamed.txt", std::to_string(folders[1]));
  renamed.itemIdentifier = renamedBefore.identifier;
  ASSERT_FALSE(modify(renamed, version(renamedBefore), kFieldFilename, std::nullopt).error);
  const uint64_t pinnedID = app::itemID((*app::listContainer(std::to_string(folders[2]), drive))[0].identifier);
  std::optional<std::optional<ProviderError>> pinned;
  extension->performAction(kPinAction, {std::to_string(pinnedID)}, [&](auto e) { pinned = e; });
  ASSERT_TRUE(pinned && !*pinned);
  const FileProviderItem doomed = (*app::listContainer(std::to_string(folders[3]), drive))[0];
  ASSERT_FALSE(remove(doomed.identifier, version(doomed), 0));

  // Keyed by identifier with later reports overwriting earlier ones, so an item reported in
  // several rounds is judged by its last state.
  std::map<std::string, FileProviderItem> updated;
  std::set<std::string> deleted;
  Bytes at = anchor;
  for (int guard = 0; guard < 20; ++guard) {
    ChangesSeen seen;
    workingSet.enumerateChanges(seen, at);
    ASSERT_FALSE(seen.error) << seen.error->description();
    for (const auto& i : seen.updated) updated[i.identifier] = i;
    deleted.insert(seen.deleted.begin(), seen.deleted.end());
    // Each round continues from the anchor the one before returned; starting again from the first
    // anchor would report the same changes once more.
    at = seen.finished->first;
    if (!seen.finished->second) break;
  }
  EXPECT_TRUE(updated.contains(std::to_string(added)));
  ASSERT_TRUE(updated.contains(renamedBefore.identifier));
  EXPECT_EQ(updated[renamedBefore.identifier].name, "renamed.txt");
  ASSERT_TRUE(updated.contains(std::to_string(pinnedID)));
  // The pin changes no contents and no name, yet it must reach the framework as an update of the
  // item.
  EXPECT_TRUE(updated[std::to_string(pinnedID)].pinned);
  EXPECT_TRUE(deleted.contains(doomed.identifier));
  EXPECT_NE(at, anchor);

  // The renamed file's folder reports all its items again, once; with the new anchor, nothing.
  ChangesSeen folderChanges;
  (*folderEnumerator)->enumerateChanges(folderChanges, folderAnchor);
  EXPECT_EQ(folderChanges.updated.size(), 49u);
  ASSERT_TRUE(folderChanges.finished);
  EXPECT_NE(folderChanges.finished->first, folderAnchor);
  ChangesSeen unchanged;
  (*folderEnumerator)->enumerateChanges(unchanged, folderChanges.finished->first);
  EXPECT_EQ(unchanged.updateCalls, 0);
  EXPECT_EQ(unchanged.finished->first, folderChanges.finished->first);

  // An epoch the journal no longer has: the daemon's expired answer.
  ChangesSeen expired;
  workingSet.enumerateChanges(expired, encodeAnchor(app::readWireU64(anchor, 0) + 1, 1));
  ASSERT_TRUE(expired.error);
  EXPECT_EQ(expired.error->code, kSyncAnchorExpired);
  EXPECT_FALSE(expired.error->underlying);

  // The daemon stopped: the last anchor it gave this socket, 16 zeros for a socket it never
  // answered, the single byte 0 for a folder; enumeration fails unreachable.
  Bytes last;
  // Asked while the daemon still answers, so that this is the newest anchor known for the socket
  // when the daemon is killed.
  workingSet.currentSyncAnchor([&](const Bytes& a) { last = a; });
  served.kill();
  Bytes whileStopped, folderStopped, otherStopped;
  workingSet.currentSyncAnchor([&](const Bytes& a) { whileStopped = a; });
  EXPECT_EQ(whileStopped, last);
  (*folderEnumerator)->currentSyncAnchor([&](const Bytes& a) { folderStopped = a; });
  EXPECT_EQ(folderStopped, Bytes{0});
  pelk::testing::TempDir elsewhere("provider-elsewhere");
  // A second extension over a folder without a daemon has no earlier anchor to fall back on.
  auto other = make(elsewhere.path());
  (*other->enumerator(std::string(app::kWorkingSetContainer)))->currentSyncAnchor([&](const Bytes& a) {
    otherStopped = a;
  });
  EXPECT_EQ(otherStopped, Bytes(16, 0));
  Items failed;
  workingSet.enumerateItems(failed, {});
  ASSERT_TRUE(failed.error);
  EXPECT_EQ(failed.error->code, kServerUnreachable);
  // The framework sees only unreachable; the cause underneath tells a missing connection from a
  // refusal.
  EXPECT_EQ(failed.error->underlying->description(), "notConnected");
  EXPECT_TRUE(failed.pages.empty());
}

// What a ranged read handed to its completion: the local file, the item, the range really served
// and the error. The range can be wider than the one asked, or shorter at the end of the file.
struct Partial {
  std::optional<std::string> file;
  std::optional<FileProviderItem> item;
  ServedRange range;
  std::optional<ProviderError> error;
  bool answered = false;
};

TEST_F(ServedProvider, RangedReadsAreWidenedAlongTheFileAndWholeReadsCheckTheirVersion) {
  // A file of 257 MiB, its bytes a pattern of their own offsets, so each range shows where it came from.
  const int64_t size = 257 * MiB;
  std::string content(static_cast<size_t>(size), '\0');
  // Each block of 4096 bytes starts with its own offset as 18 digits and a null, 19 bytes within
  // the limit of 24. Two ranges of equal length from different blocks therefore never compare
  // equal.
  for (int64_t i = 0; i < size; i += 4096) std::snprintf(&content[static_cast<size_t>(i)], 24, "%018lld", (long long)i);
  const uint64_t big = save(0, "big.bin", content);
  ASSERT_NE(big, 0u);
  const FileProviderItem bigItem = item(big);
  const std::string id = std::to_string(big);

  auto read = [&](int64_t offset, int64_t length, int64_t alignment, const Bytes& v, uint64_t options = 0) {
    Partial p;
    extension->fetchPartialContents(id, ItemVersion{v, {}}, offset, length, alignment, options,
                                    [&](auto file, auto i, ServedRange r, uint64_t flags, auto e) {
                                      EXPECT_EQ(flags, 0u);
                                      p = {file, i, r, e, true};
                                    });
    EXPECT_TRUE(p.answered);
    return p;
  };
  // What a served file holds at its range, compared with the drive's bytes there.
  auto holds = [&](const Partial& p) {
    std::string got;
    EXPECT_TRUE(p.file);
    if (!p.file) return false;
    std::ifstream in(*p.file, std::ios::binary);
    // The local file keeps the item's offsets: bytes from 2 MiB of the item lie at 2 MiB of the
    // file, not at its start.
    in.seekg(p.range.offset);
    got.resize(static_cast<size_t>(p.range.length));
    in.read(got.data(), p.range.length);
    const bool same = got == content.substr(static_cast<size_t>(p.range.offset), static_cast<size_t>(p.range.length));
    // Removing each file as it is checked keeps the last assertion of this test meaningful, which
    // expects the download folder to be empty.
    fs::remove(*p.file);
    return same;
  };

  const Bytes v = version(bigItem);
  Partial first = read(0, 16384, 4096, v);
  ASSERT_FALSE(first.error) << first.error->description() << served.log();
  EXPECT_EQ(first.range, (ServedRange{0, MiB}));
  EXPECT_TRUE(holds(first));
  int64_t at = MiB;
  for (int64_t window : {2 * MiB, 4 * MiB, 8 * MiB, 16 * MiB, 32 * MiB, 64 * MiB, 64 * MiB}) {
    Partial p = read(at, 4096, 4096, v);
    ASSERT_FALSE(p.error);
    EXPECT_EQ(p.range, (ServedRange{at, window}));
    fs::remove(*p.file);
    at += p.range.length;
  }
  // 1 + 2 + 4 + 8 + 16 + 32 + 64 + 64 = 191 MiB, which stays below the file's 257 MiB, so no
  // window so far was cut by the end of the file.
  EXPECT_EQ(at, 191 * MiB);
  struct Case {
    const char* what;
    int64_t offset, length, alignment;
    Bytes version;
    ServedRange served;
  };
  // The cases share one extension and depend on their order. The first leaves a head ending at 122
  // * 4096 + 1 MiB, exactly where the second starts, so only the other version keeps the second
  // from doubling. The third rounds 3 MiB + 5 down to 2 MiB and takes a window of its alignment.
  // The last rounds down to size - 4096, where just 4096 bytes are left of the 1 MiB planned.
  const std::vector<Case> cases = {
      {"before the head", 500000, 100, 4096, v, {122 * 4096, MiB}},
      {"another version", 122 * 4096 + MiB, 100, 4096, Bytes{0}, {122 * 4096 + MiB, MiB}},
      {"an alignment of 2 MiB", 3 * MiB + 5, 10, 2 * MiB, v, {2 * MiB, 2 * MiB}},
      {"a short end", size - 1000, 100, 4096, v, {size - 4096, 4096}},
  };
  for (const Case& c : cases) {
    Partial p = read(c.offset, c.length, c.alignment, c.version);
    ASSERT_FALSE(p.error) << c.what << ": " << p.error->description();
    EXPECT_EQ(p.range, c.served) << c.what;
    EXPECT_TRUE(holds(p)) << c.what;
  }
  // The short end left the head at the file's end: a read there doubles and finds nothing more.
  EXPECT_EQ(extension->windows().head(id)->end, size);

  // Strict versioning against a version the file does not hold, and a failed read drops its head.
  Partial strict = read(size - 10, 10, 1, Bytes(8, 0x11), kFetchStrictVersioning);
  ASSERT_TRUE(strict.error);
  EXPECT_EQ(strict.error->code, kVersionNoLongerAvailable);
  EXPECT_FALSE(strict.error->underlying);
  // Planning had already put this read's head in place of the old one, so dropping it on failure
  // leaves the item with none; the earlier head does not come back.
  EXPECT_FALSE(extension->windows().head(id));

  // Two planned back to back, the first ending last: the second's head stands.
  holdWork = true;
  Partial a, b;
  extension->fetchPartialContents(id, ItemVersion{v, {}}, 0, 10, 4096, 0,
                                  [&](auto file, auto i, ServedRange r, uint64_t, auto e) { a = {file, i, r, e, true}; });
  extension->fetchPartialContents(id, ItemVersion{v, {}}, MiB, 10, 4096, 0,
                                  [&](auto file, auto i, ServedRange r, uint64_t, auto e) { b = {file, i, r, e, true}; });
  holdWork = false;
  ASSERT_EQ(held.size(), 2u);
  // b runs first and a last, the reverse of their planning, so a's finish carries the older serial
  // and must be ignored.
  held[1]();
  held[0]();
  held.clear();
  fs::remove(*a.file);
  fs::remove(*b.file);
  // 2 MiB shows that the window is planned in the call and not in the held work: a's head of 0 to
  // 1 MiB was there when b asked at 1 MiB. Planned inside the work, b would have run first, found
  // no head and received 1 MiB.
  EXPECT_EQ(b.range, (ServedRange{MiB, 2 * MiB}));
  EXPECT_EQ(extension->windows().head(id)->start, MiB);
  EXPECT_EQ(extension->windows().head(id)->end, 3 * MiB);

  // A cancelled ranged read: userCancelled, no file, its head dropped.
  holdWork = true;
  Partial cancelled;
  auto progress = extension->fetchPartialContents(
      id, ItemVersion{v, {}}, 3 * MiB, 10, 4096, 0,
      [&](auto file, auto i, ServedRange r, uint64_t, auto e) { cancelled = {file, i, r, e, true}; });
  holdWork = false;
  // The cancel falls between planning and transfer, when a head for the read already exists and
  // has to be dropped again.
  progress->cancel();
  held[0]();
  held.clear();
  ASSERT_TRUE(cancelled.error);
  EXPECT_TRUE(cancelled.error->cancelled);
  // The planned start is still reported, with a length of 0 since nothing was served.
  EXPECT_EQ(cancelled.range, (ServedRange{3 * MiB, 0}));
  EXPECT_FALSE(extension->windows().head(id));

  // Offsets past signed 64 bits are refused before any request.
  Partial outside = read(std::numeric_limits<int64_t>::max() - 5, 10, 4096, v);
  ASSERT_TRUE(outside.error);
  EXPECT_EQ(outside.error->code, kServerUnreachable);

  // The whole file of 257 MiB is more than one reply may hold.
  std::optional<ProviderError> tooBig;
  extension->fetchContents(id, std::nullopt, "/usr/bin/cp", [&](auto, auto, auto e) { tooBig = e; });
  ASSERT_TRUE(tooBig);
  EXPECT_EQ(tooBig->code, kServerUnreachable);
  ASSERT_TRUE(tooBig->underlying);
  EXPECT_EQ(tooBig->underlying->daemonError.kind, DaemonError::daemonError);
  // Every file served above was removed, so anything found here would have been left by the
  // refused, cancelled or oversized reads.
  EXPECT_TRUE(fs::is_empty(downloads.path()));
}

TEST_F(ServedProvider, WholeReadsLogTheirRateAndRefuseAVersionTheFileNoLongerHolds) {
  const std::string tenMillion(10000000, 'x');
  const uint64_t id = save(0, "ten.bin", tenMillion);
  struct Case {
    int64_t elapsed;
    std::string rate;
  };
  // 10,000,000 bytes are 80,000,000 bits; in 100 ms that is 800.0 Mbps. With 0 ms there is nothing
  // to divide by, and the rate is logged as 0.0.
  for (const Case& c : std::vector<Case>{{0, "0.0"}, {100, "800.0"}}) {
    LogLines log;
    int64_t now = 5000;
    // Each reading returns the present value and then moves it on by elapsed, so two readings in a
    // row differ by exactly that. The logged time is right only if the read takes the clock once
    // at its start and once at its end.
    clock = [&] {
      const int64_t t = now;
      now += c.elapsed;
      return t;
    };
    std::optional<std::string> file;
    std::optional<FileProviderItem> served_;
    extension->fetchContents(std::to_string(id), std::nullopt, "", [&](auto f, auto i, auto e) {
      EXPECT_FALSE(e);
      file = f;
      served_ = i;
    });
    ASSERT_TRUE(file);
    EXPECT_EQ(*platform::read_file(*file), tenMillion);
    EXPECT_EQ(served_->identifier, std::to_string(id));
    struct stat st {};
    ASSERT_EQ(::stat(file->c_str(), &st), 0);
    // The download may be read and written by its owner alone, whatever the modes of the folder
    // around it.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An empty requester path is logged as unknown; the later read from /usr/bin/cat is logged by
    // its last part, cat.
    EXPECT_TRUE(log.has("default: fetchContents " + std::to_string(id) +
                        " WHOLE FILE requested by unknown; a ranged read would have been cheaper"));
    EXPECT_TRUE(log.has("default: fetchContents " + std::to_string(id) + " WHOLE FILE served 10000000 bytes in " +
                        std::to_string(c.elapsed) + " ms (" + c.rate + " Mbps)"));
    fs::remove(*file);
  }
  // The clock above refers to locals of the loop's body, which are gone by now, so it has to be
  // replaced before the extension reads the time again.
  clock = [] { return int64_t{0}; };

  // A version the file no longer holds: the daemon refuses the read, and the framework gets -2009.
  const FileProviderItem before = item(id);
  // A save on the current base moves the file to a new version, which makes the version held in
  // before one the drive no longer serves.
  ASSERT_FALSE(modify({before.identifier, "ten.bin", ".root", ContentType{"application/octet-stream"}, {}},
                      version(before), kFieldContents, staged("ten.next", "newer"))
                   .error);
  LogLines log;
  std::optional<ProviderError> gone;
  extension->fetchContents(std::to_string(id), ItemVersion{version(before), {}}, "/usr/bin/cat",
                           [&](auto, auto, auto e) { gone = e; });
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->code, kVersionNoLongerAvailable);
  EXPECT_FALSE(gone->underlying);
  EXPECT_TRUE(log.has("default: fetchContents " + std::to_string(id) +
                      " WHOLE FILE requested by cat; a ranged read would have been cheaper"));

  // Cancelled before its reply is written: userCancelled, and no file is left.
  holdWork = true;
  std::optional<ProviderError> cancelled;
  auto progress = extension->fetchContents(std::to_string(id), std::nullopt, "", [&](auto f, auto, auto e) {
    EXPECT_FALSE(f);
    cancelled = e;
  });
  holdWork = false;
  LogLines cancelLog;
  // The work is still queued, so it meets the cancel when it starts; the log opened just above
  // holds only what that work writes.
  progress->cancel();
  held[0]();
  held.clear();
  ASSERT_TRUE(cancelled);
  EXPECT_TRUE(cancelled->cancelled);
  EXPECT_EQ(cancelled->code, kUserCancelled);
  // The whole log is compared, so a line for a served file or an error beside the cancel would
  // fail the test.
  EXPECT_EQ(cancelLog.provider(),
            std::vector<std::string>{"info: fetchContents " + std::to_string(id) + " cancelled by the system"});
  EXPECT_TRUE(fs::is_empty(downloads.path()));
}

TEST_F(ServedProvider, CreatingFilesAndFoldersMatchesWhatTheNameAlreadyHolds) {
  const uint64_t empty = make(0, "empty.txt", false);
  const uint64_t full = save(0, "full.txt", "work");
  const uint64_t folder = make(0, "Folder", true);
  struct Case {
    const char* what;
    ItemTemplate t;
    bool withContents;
    uint64_t options;
    std::optional<uint64_t> answer;  // the item answered, 0: a new one
    int code;                        // 0: no error
    // Left empty, the list means the log is not compared for this case, not that nothing was
    // logged.
    std::vector<std::string> lines;
  };
  const std::string e = std::to_string(empty), f = std::to_string(full), d = std::to_string(folder);
  // All cases run on one drive in this order. An empty file at the name is taken over because
  // nothing can be lost in it, while a file with bytes is a collision. With kCreateMayAlreadyExist
  // the same full.txt is matched instead, since the system is asking about an item it already had.
  const std::vector<Case> cases = {
      {"a new file", file("new.txt"), false, 0, 0, 0, {}},
      {"an empty file at the name", file("empty.txt"), false, 0, empty, 0,
       {"default: createItem empty.txt -> id " + e + " in parent 0, matched to the empty item already at the name"}},
      {"a file with bytes at the name", file("full.txt"), false, 0, std::nullopt, kFilenameCollision,
       {"default: createItem full.txt in parent 0 collides with id " + f +
            ", which holds work of its own; the system moves one aside",
        "error: createItem full.txt in parent 0 failed: error -1001 for item " + f}},
      {"a folder where a folder is", file("Folder", ".root", ContentType{"inode/directory"}), false, 0, folder, 0,
       {"default: createItem Folder -> id " + d + " in parent 0"}},
      {"a file where a folder is", file("Folder"), false, 0, std::nullopt, kFilenameCollision, {}},
      {"a folder where a file is", file("full.txt", ".root", ContentType{"inode/directory"}), false, 0, std::nullopt,
       kFilenameCollision, {}},
      {"a name with a colon", file("a:b"), false, 0, std::nullopt, kServerUnreachable,
       {"error: createItem a:b in parent 0 failed: unsafeName(\"a:b\")"}},
      {"the name ..", file(".."), false, 0, std::nullopt, kServerUnreachable,
       {"error: createItem .. in parent 0 failed: unsafeName(\"..\")"}},
      {"a name with a slash", file("a/b"), false, 0, std::nullopt, kServerUnreachable, {}},
      {"a name of 256 bytes", file(std::string(256, 'n')), false, 0, std::nullopt, kServerUnreachable, {}},
      {"a re-import that matches", file("full.txt"), false, kCreateMayAlreadyExist, full, 0,
       {"default: createItem full.txt is a dataless re-import: matched " + f}},
      {"a re-import onto a folder", file("Folder"), false, kCreateMayAlreadyExist, std::nullopt, kNoSuchItem,
       {"default: createItem Folder is a dataless re-import: nothing on the drive holds it; refused"}},
      {"a re-import of an untyped item", file("link", ".root", std::nullopt), false, kCreateMayAlreadyExist,
       std::nullopt, kServerUnreachable,
       {"error: createItem link is a dataless re-import of a symlink or an untyped item, which this relay cannot "
        "carry; left on disk untouched and reported unreachable so nothing removes it",
        "error: createItem link in parent 0 failed: daemonError(\"a symlink or untyped re-import is not carried\")"}},
      {"a file with contents", file("saved.txt"), true, 0, 0, 0, {}},
  };
  for (const Case& c : cases) {
    LogLines log;
    // Contents are passed just where the case asks for them; the others hand over none, as the
    // system does for an item without local bytes.
    Written w = create(c.t, c.withContents ? std::optional(staged("saved.in", "contents")) : std::nullopt, c.options);
    if (c.code) {
      ASSERT_TRUE(w.error) << c.what;
      EXPECT_EQ(w.error->code, c.code) << c.what;
      EXPECT_FALSE(w.item) << c.what;
      // A collision must name the item in the way, or the system could not tell which two items to
      // separate.
      if (c.code == kFilenameCollision) {
        EXPECT_TRUE(w.error->item) << c.what;
      }
    } else {
      ASSERT_FALSE(w.error) << c.what << ": " << w.error->description();
      ASSERT_TRUE(w.item) << c.what;
      // Every case without an error sets answer, so it can be read here; 0 skips the comparison
      // because a new item's id is not known beforehand.
      if (*c.answer) {
        EXPECT_EQ(w.item->identifier, std::to_string(*c.answer)) << c.what;
      }
      EXPECT_FALSE(w.fetch);
    }
    if (!c.lines.empty()) {
      EXPECT_EQ(log.provider(), c.lines) << c.what;
    }
  }
  // The id from the answer is looked up again, so the 5 bytes are those the drive holds and not
  // just those the create reported.
  EXPECT_EQ(item(app::itemID(create(file("again.txt"), staged("again.in", "12345")).item->identifier)).size,
            std::optional<uint64_t>(5));
  // The refused untyped re-import must leave nothing behind, not even an item the ordinary listing
  // hides.
  EXPECT_FALSE(std::set<std::string>(everyName()).contains("link"));
}

TEST_F(ServedProvider, SavesOnAStaleBaseAreKeptAsConflictCopiesAndTheSystemRefetches) {
  const uint64_t id = save(0, "doc.txt", "one");
  const FileProviderItem first = item(id);
  ItemTemplate doc{first.identifier, "doc.txt", ".root", ContentType{"text/plain"}, std::nullopt};
  Written current = modify(doc, version(first), kFieldContents, staged("doc.1", "two!"));
  ASSERT_FALSE(current.error) << current.error->description();
  // The base was current, so the local bytes are the drive's bytes and nothing has to be
  // downloaded again.
  EXPECT_FALSE(current.fetch);
  EXPECT_EQ(current.item->size, std::optional<uint64_t>(4));
  EXPECT_NE(current.item->contentVersion, first.contentVersion);

  // Another change based on the first version, with a new name: kept aside, then renamed.
  LogLines log;
  doc.filename = "doc renamed.txt";
  // The save above moved the file on, so the first version is stale by now. The rename is sent
  // along to show that contents kept aside do not stop the other fields of the change.
  Written stale = modify(doc, version(first), kFieldContents | kFieldFilename, staged("doc.2", "stale"));
  ASSERT_FALSE(stale.error) << stale.error->description();
  EXPECT_TRUE(stale.fetch);
  EXPECT_EQ(stale.item->name, "doc renamed.txt");
  // Still the 4 bytes of "two!"; the stale save has 5, so the size tells which of the two the file
  // holds.
  EXPECT_EQ(stale.item->size, std::optional<uint64_t>(4));
  const auto lines = log.provider();
  ASSERT_EQ(lines.size(), 2u);
  // Only the beginning is compared, because the end of the line is the daemon's answer about the
  // copy it kept.
  EXPECT_TRUE(lines[0].starts_with("default: modifyItem " + first.identifier + " was based on content version " +
                                   std::to_string(first.contentVersion) +
                                   ", which the file no longer holds; the system refetches the newer version; "))
      << lines[0];
  EXPECT_EQ(lines[1], "default: modifyItem " + first.identifier + " renamed to doc renamed.txt under .root");
  bool copy = false;
  // The daemon makes this name, so the check looks only for "doc" and the first six characters of
  // the label, "studio", in a single name.
  for (const std::string& n : names(".root")) copy = copy || (n.find("doc") != std::string::npos && n.find(kLabel.substr(0, 6)) != std::string::npos);
  EXPECT_TRUE(copy) << ::testing::PrintToString(names(".root"));

  // A failed save sends no rename; a base that is not 8 bytes is a short read.
  doc.filename = "never.txt";
  Written noBase = modify(doc, Bytes{0}, kFieldContents | kFieldFilename, staged("doc.3", "x"));
  ASSERT_TRUE(noBase.error);
  EXPECT_EQ(noBase.error->underlying->description(), "shortRead");
  EXPECT_EQ(item(id).name, "doc renamed.txt");

  // The last-used date alone: nothing written, the dropped field logged, the item answered.
  LogLines dateLog;
  // The base is the stale first version again, yet this is no error: without new contents there is
  // nothing the base has to be checked for.
  Written date = modify(doc, version(first), kFieldLastUsedDate, std::nullopt);
  ASSERT_FALSE(date.error);
  EXPECT_EQ(date.item->name, "doc renamed.txt");
  // The number logged is the mask of the fields left out.
  EXPECT_EQ(dateLog.provider(),
            std::vector<std::string>{"info: modifyItem " + first.identifier + ": dropped unsupported fields 8"});

}

TEST_F(ServedProvider, ARenameOntoANameAnotherItemHoldsAnswersTheCollisionAndReplacesNothing) {
  const uint64_t theirs = save(0, "report.txt", "another device's report");
  const uint64_t mine = save(0, "draft.txt", "mine");
  const uint64_t sub = make(0, "Sub", true);
  const FileProviderItem draft = item(mine);
  LogLines log;
  // REPORT.txt differs from the existing name only in case, so the check for a holder of the name
  // has to ignore case.
  Written onto = modify({draft.identifier, "REPORT.txt", ".root", ContentType{"text/plain"}, {}}, version(draft),
                        kFieldFilename, std::nullopt);
  ASSERT_TRUE(onto.error);
  EXPECT_EQ(onto.error->code, kFilenameCollision);
  EXPECT_EQ(onto.error->item->identifier, std::to_string(theirs));
  // 23 bytes is the length of the other device's text, against 4 for "mine", so their report was
  // not replaced.
  EXPECT_EQ(item(theirs).size, std::optional<uint64_t>(23));
  EXPECT_EQ(item(mine).name, "draft.txt");
  const auto top = names(".root");
  EXPECT_EQ(std::set<std::string>(top.begin(), top.end()), (std::set<std::string>{"draft.txt", "report.txt", "Sub"}));

  // Its own name in another case is no collision; a move sends the name as it is.
  ASSERT_FALSE(modify({draft.identifier, "Draft.txt", ".root", ContentType{"text/plain"}, {}}, version(draft),
                      kFieldFilename, std::nullopt)
                   .error);
  // Only the parent is marked as changed; the name in the template has to arrive with the item all
  // the same.
  Written moved = modify({draft.identifier, "Draft.txt", std::to_string(sub), ContentType{"text/plain"}, {}},
                         version(draft), kFieldParent, std::nullopt);
  ASSERT_FALSE(moved.error);
  EXPECT_EQ(moved.item->parent, std::to_string(sub));
  EXPECT_EQ(moved.item->name, "Draft.txt");
}

TEST_F(ServedProvider, DeletionsGoToTheTrashWithTheirBaseChecked) {
  const uint64_t doc = save(0, "doc.txt", "bytes");
  const uint64_t folder = make(0, "Full", true);
  make(folder, "inside.txt", false);
  const FileProviderItem docItem = item(doc);
  struct Case {
    const char* what;
    std::string id;
    Bytes base;
    uint64_t options;
    std::optional<int> code;
    std::string line;
  };
  const std::string d = std::to_string(doc), f = std::to_string(folder);
  // Order counts here: the document and the folder are each refused first and deleted by a later
  // case. A refusal that deleted the item anyway would make that later case fail. An empty base,
  // as for the folder, asks for no version check.
  const std::vector<Case> cases = {
      {"the root", ".root", {}, 0, kServerUnreachable, "error: deleteItem .root failed: unsafeName(\".root\")"},
      {"the trash", ".trash", {}, 0, kServerUnreachable, "error: deleteItem .trash failed: unsafeName(\".trash\")"},
      {"a stale base", d, Bytes(8, 0x22), 0, kDeletionRejected, "default: deleteItem " + d + " refused: its base content version is stale; "},
      {"a full folder without recursion", f, {}, 0, kDirectoryNotEmpty,
       "default: deleteItem " + f + " refused: not asked to recurse and /Full is not empty"},
      {"a full folder with it", f, {}, kDeleteRecursive, std::nullopt,
       "default: deleteItem " + f + " removed into the drive's Trash; restore it from the pelkDrive menu"},
      {"the current base", d, version(docItem), 0, std::nullopt,
       "default: deleteItem " + d + " removed into the drive's Trash; restore it from the pelkDrive menu"},
      {"an unknown id", "999999", {}, 0, kServerUnreachable, "error: deleteItem 999999 failed: "},
  };
  for (const Case& c : cases) {
    LogLines log;
    auto e = remove(c.id, c.base, c.options);
    // The error's code is compared as an optional, so a deletion that should succeed fails the
    // case on whatever error it brings.
    EXPECT_EQ(e ? std::optional<int>(e->code) : std::nullopt, c.code) << c.what;
    const auto lines = log.provider();
    ASSERT_FALSE(lines.empty()) << c.what;
    EXPECT_TRUE(lines[0].starts_with(c.line)) << c.what << ": " << lines[0];
    // The refusal carries the item as the drive has it, so the system can put it back with its
    // newer contents.
    if (c.code == kDeletionRejected) {
      EXPECT_EQ(e->item->identifier, d);
    }
    if (c.code == kDirectoryNotEmpty) {
      EXPECT_FALSE(e->underlying);
    }
  }
  // Nothing else was created, so an empty root shows that both deletions took effect; the trash
  // list below shows where the items went.
  EXPECT_TRUE(names(".root").empty());
  Bytes ask;
  wire::put_u64(ask, 1000);
  wire::put_text(ask, "/");
  auto trash = app::decodeTrashList(*drive.request(DaemonOp::trashList, ask));
  ASSERT_TRUE(trash);
  std::set<std::string> paths;
  for (const auto& r : trash->items) paths.insert(r.path);
  // The trash is matched by the paths the items had before they were deleted.
  EXPECT_TRUE(paths.contains("/doc.txt"));
  EXPECT_TRUE(paths.contains("/Full"));
}

TEST_F(ServedProvider, AnEmptyFileWrittenElsewhereBeforeTheFirstSaveKeepsTheNewBytesAside) {
  const uint64_t blank = make(0, "blank.txt", false);
  // Just before the provider commits its bytes, another device's save lands on the empty file.
  before = [&, done = false](DaemonOp op) mutable {
    // Earlier requests of the create pass untouched, so the provider still finds the file empty.
    // Only its own save triggers the other one, which is the moment the base it read goes stale.
    if (op != DaemonOp::commitStaged || done) return;
    // Set before any request is made here, so the hook acts once even when it is entered again.
    done = true;
    Bytes body;
    wire::put_u64(body, blank);
    // The rival save uses the version the file holds at this moment, so it lands as the file's
    // contents and the provider's save becomes the stale one.
    wire::put_u64(body, item(blank).contentVersion);
    wire::put_text(body, staged("theirs.in", "theirs"));
    wire::put_u64(body, 0);
    wire::put_u8(body, 0);
    ASSERT_TRUE(drive.request(DaemonOp::commitStaged, body).ok());
  };
  LogLines log;
  Written w = create(file("blank.txt"), staged("mine.in", "mine, longer"));
  // Cleared so that the hook, which refers to locals of this test, does not run for later
  // requests.
  before = nullptr;
  ASSERT_FALSE(w.error) << w.error->description();
  // The drive holds the other device's bytes, so the system must replace its local ones by
  // downloading them.
  EXPECT_TRUE(w.fetch);
  EXPECT_EQ(w.item->identifier, std::to_string(blank));
  // "theirs" has 6 bytes and "mine, longer" has 12.
  EXPECT_EQ(w.item->size, std::optional<uint64_t>(6));
  const auto lines = log.provider();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("default: createItem blank.txt found id " + std::to_string(blank) +
                                   " written since it was empty; kept as a conflict copy; "))
      << lines[0];
  EXPECT_EQ(lines[1], "default: createItem blank.txt -> id " + std::to_string(blank) +
                          " in parent 0, matched to the empty item already at the name");
}

// A local package of `files` files in two folders, written under the stage folder.
std::string makePackage(const std::string& root, int files) {
  // Even numbers go to Contents and odd ones to Contents/Resources. With 6 files, part0, part2 and
  // part4 lie in the first, and part1, part3 and part5 in the second. Both folders are made even
  // when one stays empty.
  fs::create_directories(root + "/Contents/Resources");
  for (int i = 0; i < files; ++i) {
    const std::string where = i % 2 ? root + "/Contents/Resources" : root + "/Contents";
    std::ofstream(where + "/part" + std::to_string(i) + ".txt") << "part " << i;
  }
  return root;
}

TEST_F(ServedProvider, APackageLandsInItsStageAndTakesItsNameWhenWhole) {
  // 38 files and 2 folders: 40 entries.
  const std::string local = makePackage(served.stage_dir() + "/Show.key", 38);
  const ItemTemplate show{"ProvisionalShow", "Show.key", ".root", ContentType{"inode/directory", true}, std::nullopt};
  Written landed;
  // Called directly and not through create, which would drop the returned progress.
  auto progress = extension->createItem(show, 7, local, 0, [&](auto i, uint64_t, bool fetch, auto e) {
    landed = {i, fetch, e, true};
  });
  ASSERT_FALSE(landed.error) << landed.error->description() << served.log();
  EXPECT_EQ(progress->total(), 40);
  EXPECT_EQ(progress->completed(), 40);
  EXPECT_EQ(landed.item->name, "Show.key");
  EXPECT_EQ(names(".root"), std::vector<std::string>{"Show.key"});
  EXPECT_EQ(names(landed.item->identifier), std::vector<std::string>{"Contents"});
  // everyName also sees stages, so the name's absence shows that the stage itself became the
  // package and was not copied and left behind.
  EXPECT_FALSE(everyName().contains(".pelk-pkg-ProvisionalShow"));

  // The same package again, not a re-import: the name holds a package with entries.
  Written again = create(show, std::nullopt);
  ASSERT_TRUE(again.error);
  EXPECT_EQ(again.error->code, kFilenameCollision);

  // A name already taken by another item: the stage is kept full for the retry.
  const std::string other = makePackage(served.stage_dir() + "/Other.key", 1);
  LogLines log;
  // The package is new but its name is taken, so all its entries land in the stage first and the
  // collision comes only at the rename.
  Written held = create({"ProvisionalOther", "Show.key", ".root", ContentType{"inode/directory", true}, {}}, other);
  ASSERT_TRUE(held.error);
  EXPECT_EQ(held.error->code, kFilenameCollision);
  EXPECT_EQ(held.error->item->identifier, landed.item->identifier);
  EXPECT_TRUE(log.has("default: package Show.key is complete in .pelk-pkg-ProvisionalOther but id " +
                      landed.item->identifier + " holds the name; the system moves one aside and the stage is kept "
                      "for the retry"));
  EXPECT_TRUE(everyName().contains(".pelk-pkg-ProvisionalOther"));
}

TEST_F(ServedProvider, AFailedPackageKeepsItsStageAndTheRetryFinishesIt) {
  const std::string local = makePackage(served.stage_dir() + "/Album.photoslibrary", 6);
  // A link is neither a regular file nor a folder, so the landing must stop at it; skipping it
  // would publish a package that lacks an entry.
  ASSERT_EQ(::symlink("/etc/passwd", (local + "/Contents/link").c_str()), 0);
  const ItemTemplate album{"ProvisionalAlbum", "Album.photoslibrary", ".root", ContentType{"inode/directory", true},
                           std::nullopt};
  LogLines log;
  Written linked = create(album, local);
  ASSERT_TRUE(linked.error);
  EXPECT_EQ(linked.error->code, kServerUnreachable);
  EXPECT_EQ(linked.error->underlying->description(), "daemonError(\"package Album.photoslibrary is incomplete\")");
  EXPECT_TRUE(log.has("error: package child " + local + "/Contents/link is not a regular file; refused, never sent to "
                      "commit"));
  EXPECT_TRUE(log.has("error: package Album.photoslibrary: a child did not land in its stage .pelk-pkg-ProvisionalAlbum, "
                      "so the package is left pending, not reported done without it; the stage is kept for the retry: "
                      "daemonError(\"link inside a package is not a regular file\")"));
  // What had landed by then sits in the hidden stage, so the listing shows no partial package.
  EXPECT_TRUE(names(".root").empty());

  // The link gone, one file deleted and one changed locally: the retry reuses the stage, removes
  // the deleted file there and saves only what changed.
  fs::remove(local + "/Contents/link");
  fs::remove(local + "/Contents/Resources/part1.txt");
  std::ofstream(local + "/Contents/Resources/part3.txt") << "part 3, changed";
  std::vector<std::string> saves;
  // Counts only the requests that save a file's bytes; creating folders, removing and renaming use
  // other operations and do not disturb the count.
  before = [&](DaemonOp op) {
    if (op == DaemonOp::commitStaged) saves.push_back("save");
  };
  LogLines retryLog;
  Written retried = create(album, local);
  before = nullptr;
  ASSERT_FALSE(retried.error) << retried.error->description();
  // The first attempt had landed Resources with its three files and was stopped by the link before
  // the files of Contents. That leaves three files to save there, and one more whose size and time
  // changed.
  EXPECT_EQ(saves.size(), 4u) << "part0, part2 and part4 are new, part3 changed, part5 is as it was";
  const auto contents = app::listContainer(retried.item->identifier, drive);
  ASSERT_TRUE(contents.ok());
  const std::string contentsID = (*contents)[0].identifier;
  const auto inContents = names(contentsID);
  EXPECT_EQ(std::set<std::string>(inContents.begin(), inContents.end()),
            (std::set<std::string>{"part0.txt", "part2.txt", "part4.txt", "Resources"}));
  const std::string resourcesID = (*contents)[0].name == "Resources" ? (*contents)[0].identifier : "";
  const auto listed = app::listContainer(contentsID, drive);
  std::string resources;
  for (const auto& i : *listed) resources = i.name == "Resources" ? i.identifier : resources;
  // part1 had landed in the first attempt; were it not removed from the stage, the published
  // package would hold a file the local one no longer has.
  EXPECT_EQ(names(resources), (std::vector<std::string>{"part3.txt", "part5.txt"}));
  size_t removedLines = 0;
  for (const auto& l : retryLog.provider()) removedLines += l.find("from an earlier attempt, and it is gone from disk") != std::string::npos;
  // One line, for part1: the link is gone from disk as well, but it never reached the stage.
  EXPECT_EQ(removedLines, 1u);

  // Cancelled while landing: incomplete, before the next entry.
  const std::string third = makePackage(served.stage_dir() + "/Third.key", 4);
  holdWork = true;
  Written cancelled;
  auto progress = extension->createItem({"ProvisionalThird", "Third.key", ".root", ContentType{"inode/directory", true}, {}},
                                        7, third, 0, [&](auto i, uint64_t, bool f, auto e) { cancelled = {i, f, e, true}; });
  holdWork = false;
  // The landing looks for a cancel between entries, so one made before the work starts is seen
  // before the package can be complete.
  progress->cancel();
  held[0]();
  held.clear();
  ASSERT_TRUE(cancelled.error);
  EXPECT_EQ(cancelled.error->underlying->description(), "daemonError(\"package Third.key is incomplete\")");
  // Album is the only package that may stand in the root; Third stays in its stage.
  EXPECT_FALSE(names(".root").size() > 1);
}

TEST_F(ServedProvider, StageNamesKeepLettersDigitsAndDashesUpToTheirFirst128) {
  const std::string key = "A-b_" + std::string(125, '7') + "!?./: tail";  // 129 usable before the punctuation
  // "A-b_" takes 4 of the 128 places, so 124 of the 125 sevens remain. The limit counts characters
  // kept, and the dropped punctuation uses none of it.
  EXPECT_EQ(stageName(key), ".pelk-pkg-A-b_" + std::string(124, '7'));
  // Letters and digits of other scripts are kept, so the limit must count characters and not
  // bytes.
  EXPECT_EQ(stageName("été-Ω_٣!"), ".pelk-pkg-été-Ω_٣");
  // A key without one usable character leaves the bare prefix.
  EXPECT_EQ(stageName("!!!"), ".pelk-pkg-");
  const std::string local = makePackage(served.stage_dir() + "/Long.key", 1);
  // The same long key also has to work as a real folder name on the drive, not just in the string
  // function.
  ASSERT_FALSE(create({key, "Long.key", ".root", ContentType{"inode/directory", true}, {}}, local).error);
}

TEST_F(ServedProvider, APackageSavedWholeLandsBesideTheOriginalAsAConflictCopy) {
  const std::string first = makePackage(served.stage_dir() + "/Deck.key", 3);
  const ItemTemplate deck{"ProvisionalDeck", "Deck.key", ".root", ContentType{"inode/directory", true}, std::nullopt};
  Written landed = create(deck, first);
  ASSERT_FALSE(landed.error);
  const FileProviderItem original = *landed.item;
  // The original is changed locally after it landed, so the contents saved next differ from what
  // the drive has.
  std::ofstream(first + "/Contents/part0.txt") << "edited";
  const ItemTemplate saved{original.identifier, "Deck.key", ".root", ContentType{"inode/directory", true}, {}};
  LogLines log;
  Written whole = modify(saved, version(original), kFieldContents, first);
  ASSERT_FALSE(whole.error) << whole.error->description();
  EXPECT_FALSE(whole.fetch);
  EXPECT_EQ(whole.item->identifier, original.identifier);
  // The answer is the original with its old version, because the save changed nothing in it; the
  // new bytes are only in the copy beside it.
  EXPECT_EQ(whole.item->contentVersion, original.contentVersion);
  // The label goes before the extension, so the copy still opens as the same kind of package.
  const std::string copy = "Deck (conflict copy, " + kLabel + ").key";
  const auto top = names(".root");
  EXPECT_EQ(std::set<std::string>(top.begin(), top.end()), (std::set<std::string>{copy, "Deck.key"}));
  EXPECT_TRUE(log.has("default: modifyItem " + original.identifier + " is a package saved whole; no package version "
                      "exists to prove its base current, so it landed beside the package as " + copy +
                      " and replaced nothing"));

  // Saved whole again with the same contents: the copy's name is taken, which is no collision of
  // the package itself.
  Written twice = modify(saved, version(original), kFieldContents, first);
  ASSERT_TRUE(twice.error);
  // A collision error would make the system move the original aside, though the item in the way is
  // the earlier copy. The failure is therefore wrapped as a daemon error, which writeError turns
  // into unreachable.
  EXPECT_EQ(twice.error->code, kServerUnreachable);
  EXPECT_TRUE(twice.error->underlying->description().starts_with("daemonError(\"conflict copy " + copy + " collided: "));

  // A name so long the labelled copy cannot be shown lands under the short form.
  const std::string longName = std::string(230, 'n') + ".key";
  // The labelled form would take 230 + 45 + 4 = 279 bytes, and a name of 256 is already refused in
  // the create test. The short form takes 230 + 16 + 4 = 250.
  EXPECT_EQ(conflictCopyName(longName, kLabel), std::string(230, 'n') + " (conflict copy).key");
  // Without an extension the label simply ends the name.
  EXPECT_EQ(conflictCopyName("Notes", kLabel), "Notes (conflict copy, " + kLabel + ")");

  // A file handed a directory as its contents is not committed.
  const uint64_t plain = save(0, "plain.txt", "x");
  Written dir = modify({std::to_string(plain), "plain.txt", ".root", ContentType{"text/plain"}, {}}, version(item(plain)),
                       kFieldContents, first);
  ASSERT_TRUE(dir.error);
  EXPECT_EQ(dir.error->underlying->description(), "daemonError(\"a directory is not a file's contents\")");
}

TEST(PackageDigest, TheSameTreeGivesTheSameDigestAndATouchedFileAnother) {
  pelk::testing::TempDir dir("provider-digest");
  const std::string root = makePackage(dir.path() + "/P.key", 5);
  const std::string digest = packageDigest(root);
  EXPECT_EQ(digest.size(), 16u);
  EXPECT_EQ(digest.find_first_not_of("0123456789abcdef"), std::string::npos);
  EXPECT_EQ(packageDigest(root), digest);
  // The same folder spelled with "/./" gives the same digest, so the root's path as written must
  // not enter it.
  EXPECT_EQ(packageDigest(dir.path() + "/./P.key"), digest);
  // UTIME_OMIT leaves the access time alone, and size and bytes stay as they were, so the
  // modification time is the one input of the digest that changes.
  struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (root + "/Contents/part0.txt").c_str(), times, 0), 0);
  EXPECT_NE(packageDigest(root), digest);
}

}  // namespace
}  // namespace pelk::provider
