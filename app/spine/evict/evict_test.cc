// The eviction's rules over a scripted domain manager and a home folder of the test's, and the
// --evict mode's wait, on a clock of the test's.

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <fstream>
#include <map>
#include <mutex>
#include <set>
#include <sstream>

#include "app/spine/evict/cloud_storage.h"
#include "app/spine/evict/domain_manager.h"
#include "app/spine/evict/evict_all.h"
#include "app/spine/evict/evict_mode.h"
#include "testing/eventually.h"
#include "testing/temp_dir.h"

namespace pelk::spine {
namespace {

using pelk::testing::eventually;
using pelk::testing::TempDir;

// The tests derive other ids from this one: reversed it is a second valid id, without its first
// character it is too short.
const std::string kDrive = "01hq3v9zk4m8x2c6d0r5t7w9ya";  // 26 characters of the alphabet

// Joins without checking `id`, so a test can also build domains whose drive id is malformed.
std::string domainOf(const std::string& id) { return kDriveDomainPrefix + id; }

// Domains whose materialized items come in pages of `page_size`; an evicted item leaves the
// domain, and `refused` items cannot be evicted.
struct ScriptedManager : DomainManager {
  std::vector<std::string> domains;
  std::map<std::string, std::vector<std::string>> items;  // by domain
  std::set<std::string> withoutManager;
  std::set<std::string> refused;
  // 0 fails before the first item; a domain not listed here never fails.
  std::map<std::string, size_t> failAfter;  // the enumeration fails after this many items
  size_t page_size = 100;
  std::vector<std::string> pagesAsked;
  std::vector<std::string> removed;
  std::vector<std::string> evictions;
  // The script touches no files itself, so a test uses this to change the disk in the middle of an
  // eviction.
  std::function<void(const std::string& item)> onEvict;

  std::vector<std::string> allDomains() override { return domains; }
  void removeDomain(const std::string& d) override { removed.push_back(d); }
  // A page's name is the decimal index of its first item, and the empty name is index 0. With five
  // items and pages of three, the first page holds indexes 0 to 2 and names "3" as the next.
  std::optional<DomainPage> materialized(const std::string& d, const std::string& page) override {
    // Recorded before the domain is looked at, so a domain without a manager shows up here too.
    pagesAsked.push_back(d + "#" + page);
    if (withoutManager.count(d)) return std::nullopt;
    DomainPage out;
    const size_t start = page.empty() ? 0 : std::stoul(page);
    const auto& all = items[d];
    for (size_t i = start; i < all.size() && i < start + page_size; ++i) {
      // Checked before the item is added: with a limit of 2 and three items, two go out and the
      // third turn fails. A limit equal to the number of items is never reached.
      if (failAfter.count(d) && out.items.size() == failAfter[d]) {
        out.failed = true;
        return out;
      }
      out.items.push_back({all[i], 1000});
    }
    // The index counts in the list as it is now, and evictions shorten that list. Once the first
    // three of five are evicted, page "3" would start past the two that remain.
    if (start + page_size < all.size()) out.next = std::to_string(start + page_size);
    return out;
  }
  // The attempt is recorded and the hook run before a refusal is decided, so refused items appear
  // in `evictions` but stay in the domain.
  bool evict(const std::string& d, const std::string& item) override {
    evictions.push_back(item);
    if (onEvict) onEvict(item);
    if (refused.count(item)) return false;
    auto& v = items[d];
    // The item must still be listed under `d`, since erasing at end() is undefined. Names come
    // from `materialized` and are evicted once, which keeps this true.
    v.erase(std::find(v.begin(), v.end(), item));
    return true;
  }
};

TEST(EvictMode, OnlyTheExactArgumentSelectsIt) {
  struct Case {
    std::vector<std::string> args;
    bool asked;
  };
  const Case cases[] = {
      {{"pelkDrive", "--evict"}, true},
      {{"pelkDrive", "pelkdrive://auth/callback", "--evict", "--verbose"}, true},
      {{"pelkDrive", "--evictx"}, false},
      {{"pelkDrive", "-evict"}, false},
      {{"pelkDrive", "--EVICT"}, false},
      {{"pelkDrive", "evict"}, false},
      {{"--evict"}, false},  // the program's own name is no argument
      {{"pelkDrive"}, false},
  };
  for (const auto& c : cases) {
    // The pointers borrow the strings of `c.args`, which outlive the call. No null entry closes
    // the array; the count alone bounds it.
    std::vector<char*> argv;
    for (const auto& a : c.args) argv.push_back(const_cast<char*>(a.c_str()));
    EXPECT_EQ(evictModeAsked(int(argv.size()), argv.data()), c.asked) << c.args.back();
  }
}

TEST(SuiteDomains, DrivesAreTheDrivePrefixAndTheRemovalTakesTheWholeSuite) {
  ScriptedManager m;
  // The second belongs to the suite but is no drive, so it is removed yet not listed. The last
  // only begins like a suite name and must survive the removal.
  m.domains = {domainOf(kDrive), "com.omberlux.pelkos.legacy", "com.other.drive.x", "com.omberlux.pelkosx"};
  EXPECT_EQ(listDriveDomains(m), std::vector<std::string>{domainOf(kDrive)});
  removeSuiteDomains(m);
  EXPECT_EQ(m.removed, (std::vector<std::string>{domainOf(kDrive), "com.omberlux.pelkos.legacy"}));
  NoFileProvider none;
  EXPECT_TRUE(listDriveDomains(none).empty());
}

TEST(EvictAll, OnlyMatchesAWholeLowerCaseDriveId) {
  std::string upper = kDrive;
  for (auto& ch : upper) ch = char(std::toupper(static_cast<unsigned char>(ch)));
  const std::string short_id = kDrive.substr(1);
  // 'i', 'l', 'o' and 'u' are not in the alphabet.
  const auto with = [](char c) { return std::string(1, c) + kDrive.substr(1); };
  // Reversing keeps the length and the characters, so this id is valid as well.
  const std::string other = std::string(kDrive.rbegin(), kDrive.rend());  // another id of the alphabet
  struct Case {
    std::string id;
    std::optional<std::string> only;
    uint64_t evicted;
  };
  // The filter itself must be a whole id: the domain of kDrive does end in `short_id`, yet 25
  // characters match nothing. Without a filter the id's form is not checked, so even malformed
  // ones are evicted.
  const Case cases[] = {
      {kDrive, kDrive, 1},           {kDrive, std::nullopt, 1},     {upper, upper, 0},
      {upper, std::nullopt, 1},      {short_id, short_id, 0},       {short_id, std::nullopt, 1},
      {with('i'), with('i'), 0},     {with('l'), with('l'), 0},     {with('o'), with('o'), 0},
      {with('u'), with('u'), 0},     {with('u'), std::nullopt, 1},  {kDrive, short_id, 0},
      {kDrive + "0", kDrive, 0},     {other, kDrive, 0},            {other, other, 1},
  };
  TempDir home("evict-home");
  for (const auto& c : cases) {
    // A new manager for each case, because an eviction empties the item list.
    ScriptedManager m;
    m.domains = {domainOf(c.id)};
    m.items[domainOf(c.id)] = {"a"};
    EXPECT_EQ(evictAll(m, home.path(), c.only).evicted, c.evicted) << c.id << " only " << c.only.value_or("(none)");
  }
}

TEST(EvictAll, EachItemIsTriedOnceAndARefusalIsKept) {
  TempDir home("evict-home");
  ScriptedManager m;
  const std::string other = std::string(kDrive.rbegin(), kDrive.rend());
  m.domains = {domainOf(kDrive), "com.omberlux.pelkos.legacy", domainOf(other), domainOf("none")};
  m.items[domainOf(kDrive)] = {"a", "pinned", "b"};
  m.items[domainOf(other)] = {"c"};
  m.withoutManager = {domainOf("none")};
  m.refused = {"pinned"};
  // "a", "b" and "c" are evicted and "pinned" is kept. Nothing is freed, as the home has no
  // storage folders.
  EXPECT_EQ(evictAll(m, home.path(), std::nullopt), (Eviction{3, 1, 0}));
  // "b" follows "pinned", so a refusal does not stop the rest of the domain.
  EXPECT_EQ(m.evictions, (std::vector<std::string>{"a", "pinned", "b", "c"}));
  EXPECT_EQ(evictionLine({3, 1, 0}), "evicted 3 item(s), freed 0 bytes; 1 kept offline");
  NoFileProvider none;
  EXPECT_EQ(evictAll(none, home.path(), std::nullopt), Eviction{});
}

TEST(EvictAll, OnlyTheFirstPageAndTheItemsBeforeAnError) {
  TempDir home("evict-home");
  ScriptedManager m;
  m.page_size = 3;
  m.domains = {domainOf(kDrive)};
  m.items[domainOf(kDrive)] = {"1", "2", "3", "4", "5"};
  EXPECT_EQ(evictAll(m, home.path(), std::nullopt).evicted, 3u);
  // Nothing follows the "#", so the only page asked for was the first, although a next one was
  // named.
  EXPECT_EQ(m.pagesAsked, std::vector<std::string>{domainOf(kDrive) + "#"});
  // The next run finds the rest on its own first page.
  EXPECT_EQ(evictAll(m, home.path(), std::nullopt).evicted, 2u);

  ScriptedManager failing;
  failing.domains = {domainOf(kDrive), domainOf("x")};
  failing.items[domainOf(kDrive)] = {"a", "b", "c"};
  failing.items[domainOf("x")] = {"d"};
  failing.failAfter = {{domainOf(kDrive), 2}, {domainOf("x"), 0}};
  // The two items listed before the error are still evicted, the second domain yields none, and a
  // failed listing adds nothing to `kept`.
  EXPECT_EQ(evictAll(failing, home.path(), std::nullopt), (Eviction{2, 0, 0}));
}

// A file of `bytes` written out (so allocated) in the home's CloudStorage.
std::string writeFile(const TempDir& home, const std::string& name, size_t bytes) {
  return home.write("Library/CloudStorage/" + name, std::string(bytes, 'x'));
}

uint64_t allocated(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  // st_blocks counts units of 512 bytes whatever the file system's own block size. On 4096-byte
  // blocks a file of 70000 bytes takes 18 of them, 144 units, or 73728 bytes.
  return uint64_t(st.st_blocks) * 512;
}

TEST(LegacyStorageBytes, CountsTheRegularFilesOfTheSuitesFoldersOnly) {
  TempDir home("evict-home");
  EXPECT_EQ(legacyStorageBytes(home.path()), 0u);  // no Library/CloudStorage at all
  const std::string a = writeFile(home, "pelkOS-Work/a.bin", 70000);
  const std::string b = writeFile(home, "pelkOS-Work/deep/er/b.bin", 5000);
  const std::string c = writeFile(home, "pelkOS-Home/c.bin", 9000);
  // This and the next file are large decoys: counting either would break the equality at the end.
  writeFile(home, "Other-Drive/d.bin", 800000);
  writeFile(home, "pelkos-lower/e.bin", 800000);
  // Lies outside the storage folders, so its bytes would show only if the link to it were
  // followed.
  const std::string outside = home.write("big.bin", std::string(900000, 'y'));
  ASSERT_EQ(::symlink(outside.c_str(), home.join("Library/CloudStorage/pelkOS-Work/link").c_str()), 0);
  // A sparse file counts what it allocates, not its length.
  const std::string sparse = home.join("Library/CloudStorage/pelkOS-Work/sparse");
  { std::ofstream(sparse).close(); }
  ASSERT_EQ(::truncate(sparse.c_str(), 1 << 30), 0);
  const uint64_t expected = allocated(a) + allocated(b) + allocated(c) + allocated(sparse);
  // 70000 + 5000 + 9000 is 84000, a floor that keeps the final comparison from passing with zero
  // on both sides.
  EXPECT_GE(expected, 84000u);
  // Confirms that the file system really left the file sparse; otherwise length and allocation
  // could not be told apart.
  EXPECT_LT(allocated(sparse), 1u << 20);
  EXPECT_EQ(legacyStorageBytes(home.path()), expected);
}

TEST(EvictAll, FreedIsWhatTheFoldersShrankByAndNeverBelowZero) {
  TempDir home("evict-home");
  const std::string held = writeFile(home, "pelkOS-Work/held.bin", 64000);
  // Read now, because the hook deletes the file during the eviction.
  const uint64_t held_bytes = allocated(held);
  ScriptedManager m;
  m.domains = {domainOf(kDrive)};
  // "grown" has no file behind it: it counts as evicted but frees nothing.
  m.items[domainOf(kDrive)] = {"held", "grown"};
  m.onEvict = [&](const std::string& item) {
    if (item == "held") ::unlink(held.c_str());
  };
  EXPECT_EQ(evictAll(m, home.path(), std::nullopt), (Eviction{2, 0, held_bytes}));

  // Another process adds more than the eviction frees.
  const std::string again = writeFile(home, "pelkOS-Work/again.bin", 4000);
  m.items[domainOf(kDrive)] = {"again"};
  m.onEvict = [&](const std::string&) {
    ::unlink(again.c_str());
    writeFile(home, "pelkOS-Work/new.bin", 200000);
  };
  // The folder ends up larger than it began, where a plain unsigned subtraction would wrap to a
  // huge number.
  EXPECT_EQ(evictAll(m, home.path(), std::nullopt), (Eviction{1, 0, 0}));
}

TEST(EvictModeRun, WritesItsLineAndEndsWithZero) {
  TempDir home("evict-home");
  std::ostringstream out;
  EXPECT_EQ(runEvictMode(std::make_shared<NoFileProvider>(), home.path(), out), 0);
  EXPECT_EQ(out.str(), "evicted 0 item(s), freed 0 bytes; 0 kept offline\n");
}

TEST(EvictModeRun, AManagerThatNeverAnswersEndsTheModeAt120SecondsWithoutTheLine) {
  // A manager that never answers until the test lets it.
  struct Hung : DomainManager {
    std::mutex lock;
    // Serves both directions: the eviction's thread announces `asked`, and the test announces
    // `released`.
    std::condition_variable wake;
    bool asked = false;
    bool released = false;
    std::vector<std::string> allDomains() override {
      std::unique_lock<std::mutex> g(lock);
      asked = true;
      wake.notify_all();
      wake.wait(g, [&] { return released; });
      return {};
    }
    void removeDomain(const std::string&) override {}
    std::optional<DomainPage> materialized(const std::string&, const std::string&) override { return std::nullopt; }
    bool evict(const std::string&, const std::string&) override { return false; }
  };
  auto hung = std::make_shared<Hung>();
  TempDir home("evict-home");
  std::ostringstream out;
  // The test's clock: once the eviction is stuck in the manager, the whole limit passes.
  std::chrono::seconds clock{0};
  const EvictWait wait = [&](std::binary_semaphore& done, std::chrono::seconds limit) {
    {
      std::unique_lock<std::mutex> g(hung->lock);
      // Without this the limit could pass before the eviction's thread had even reached the
      // manager.
      hung->wake.wait(g, [&] { return hung->asked; });
    }
    clock += limit;
    // Fails at once, since `done` is released only after evictAll returns, and that is still
    // blocked in allDomains.
    return done.try_acquire();
  };
  EXPECT_EQ(runEvictMode(hung, home.path(), out, wait), 0);
  // Shows that the mode waited exactly once, with the whole limit.
  EXPECT_EQ(clock, std::chrono::seconds(120));
  EXPECT_EQ(out.str(), "");
  // Let the eviction's thread end, which drops its hold of the manager.
  {
    std::lock_guard<std::mutex> g(hung->lock);
    hung->released = true;
  }
  hung->wake.notify_all();
  // The detached thread's copy is the only other owner left, so a count of 1 means its closure is
  // gone.
  EXPECT_TRUE(eventually([&] { return hung.use_count() == 1; }));
  // A result that arrives late is stored in the hand-off but never written.
  EXPECT_EQ(out.str(), "");
}

}  // namespace
}  // namespace pelk::spine
