/*
 * Exercises DirStore on a real temporary folder, checking results through the store and, where the
 * layout matters, directly on disk. Error texts are compared in full as well as kinds, so changing
 * a message breaks these tests. The last test forks processes, because exclusion between writers
 * in separate processes cannot be shown from within one.
 */
#include "daemon/core/durability/snapshot/dir_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>

#include "platform/files.h"
#include "testing/temp_dir.h"

namespace pelk::snapshot {
namespace {

using namespace std::chrono_literals;
using Kind = StoreError::Kind;
using testing::TempDir;

Bytes bytes_of(std::string_view s) { return Bytes(s.begin(), s.end()); }

// Uses lstat, so a dangling link would count as existing too.
bool exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

class DirStoreTest : public ::testing::Test {
 protected:
  // Must stay ahead of store_, whose initialiser calls dir_.join. The "root" folder is only named
  // here, so tests start with it missing.
  TempDir dir_;
  DirStore store_{dir_.join("root")};
};

TEST_F(DirStoreTest, RefusesKeysThatAreNotPlainRelativeNames) {
  // These cover empty components at the start, middle and end, and components with a leading dot.
  // The last key is refused for its ".y" component; its newline is there to check the quoting in
  // the message.
  for (std::string key : {"", "a/", "/a", "a//b", "../x", "a/../b", "a/.b", ".cas-lock", "a/./b", "x.\n/.y"}) {
    const std::string want = [&] {
      std::string q = "\"";
      for (char c : key) q += c == '\n' ? std::string("\\n") : std::string(1, c);
      return q + "\" is not a key this store can hold";
    }();
    auto put = store_.put(key, bytes_of("x"));
    ASSERT_FALSE(put) << key;
    EXPECT_EQ(put.error().kind, Kind::Failed) << key;
    EXPECT_EQ(put.error().text(), want);
    EXPECT_EQ(store_.get(key, 10).error().kind, Kind::Failed) << key;
    EXPECT_EQ(store_.get_range(key, 0, 1).error().kind, Kind::Failed) << key;
    EXPECT_EQ(store_.remove(key).error().kind, Kind::Failed) << key;
  }
  EXPECT_FALSE(exists(store_.root())) << "a refused key creates nothing";
  // Kept after the check above because put_if creates the root for its lock before it looks at the
  // key, which would make that check fail.
  EXPECT_EQ(store_.put_if("../x", bytes_of("x"), std::nullopt).error().kind, Kind::Failed);
  // "../x" resolved against the root would land here, beside it.
  EXPECT_FALSE(exists(dir_.join("x")));
}

TEST_F(DirStoreTest, KeysAreFilesUnderTheRoot) {
  ASSERT_TRUE(store_.put("snapshots/0a/HEAD", bytes_of("head")));
  EXPECT_EQ(*platform::read_file(dir_.join("root/snapshots/0a/HEAD")), "head");
  EXPECT_FALSE(exists(dir_.join("root/snapshots/0a/HEAD.part")));
  ASSERT_TRUE(store_.put("snapshots/0a/HEAD", bytes_of("replaced")));
  EXPECT_EQ(store_.get("snapshots/0a/HEAD", 100)->bytes, bytes_of("replaced"));
}

TEST_F(DirStoreTest, ConditionalWritesCompareTheContentsTag) {
  const std::string key = "s/HEAD";
  // An empty tag means "create", so the first call succeeds and the identical second one conflicts
  // even though the bytes are the same.
  ASSERT_TRUE(store_.put_if(key, bytes_of("v1"), std::nullopt));
  auto again = store_.put_if(key, bytes_of("v1"), std::nullopt);
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().kind, Kind::Conflict);
  EXPECT_EQ(again.error().text(), "s/HEAD: precondition failed");

  auto read = store_.get(key, 100);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->etag.size(), 32u);
  ASSERT_TRUE(store_.put_if(key, bytes_of("v1"), read->etag)) << "the same bytes keep the same tag";
  EXPECT_EQ(store_.get(key, 100)->etag, read->etag);
  // Replaces v1, which makes the tag in `read` stale; the next call with it must fail and leave v2
  // in place.
  ASSERT_TRUE(store_.put_if(key, bytes_of("v2"), read->etag));
  auto stale = store_.put_if(key, bytes_of("v3"), read->etag);
  ASSERT_FALSE(stale);
  EXPECT_EQ(stale.error().text(), "s/HEAD: precondition failed");
  EXPECT_EQ(store_.get(key, 100)->bytes, bytes_of("v2"));

  auto absent = store_.put_if("s/other", bytes_of("x"), read->etag);
  ASSERT_FALSE(absent);
  EXPECT_EQ(absent.error().kind, Kind::Conflict) << "a tag never matches a missing object";
  EXPECT_TRUE(exists(dir_.join("root/.cas-lock")));
}

TEST_F(DirStoreTest, ReadsAreExactOrSayWhy) {
  ASSERT_TRUE(store_.put("k", bytes_of("0123456789")));
  ASSERT_TRUE(store_.put("empty", {}));
  EXPECT_TRUE(store_.get("k", 10)) << "a limit equal to the size";
  auto over = store_.get("k", 9);
  ASSERT_FALSE(over);
  EXPECT_EQ(over.error().kind, Kind::Content);
  EXPECT_EQ(over.error().text(), "k is 10 bytes, more than the 9 expected");
  auto missing = store_.get("none", 9);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().kind, Kind::Missing);
  EXPECT_EQ(missing.error().text(), "no object at none");

  EXPECT_EQ(*store_.get_range("k", 9, 1), bytes_of("9"));
  // The ranges start at the end, overlap it, lie past it, and sit at the largest values, where
  // adding offset and length would overflow 64 bits.
  struct Short {
    std::string key;
    uint64_t offset;
    uint32_t length;
    std::string text;
  } shorts[] = {
      {"empty", 0, 1, "empty: wanted 1 bytes at 0, got 0"},
      {"k", 8, 5, "k: wanted 5 bytes at 8, got 2"},
      {"k", 50, 1, "k: wanted 1 bytes at 50, got 0"},
      {"k", UINT64_MAX, UINT32_MAX, "k: wanted 4294967295 bytes at 18446744073709551615, got 0"},
  };
  for (const Short& s : shorts) {
    auto got = store_.get_range(s.key, s.offset, s.length);
    ASSERT_FALSE(got) << s.text;
    EXPECT_EQ(got.error().kind, Kind::Content);
    EXPECT_EQ(got.error().text(), s.text);
  }
  EXPECT_EQ(store_.get_range("none", 0, 1).error().kind, Kind::Missing);

  ASSERT_TRUE(store_.remove("k"));
  // The repeated call finds no file and must still succeed.
  ASSERT_TRUE(store_.remove("k")) << "a missing object counts as removed";
  EXPECT_EQ(store_.get("k", 10).error().kind, Kind::Missing);
}

TEST_F(DirStoreTest, ListingShowsObjectsOnlyInKeyOrder) {
  EXPECT_EQ(*store_.list(""), std::vector<Entry>{}) << "a missing root lists as empty";
  ASSERT_TRUE(store_.put("snapshots/x/HEAD", bytes_of("head")));
  // Written with put_if so that the lock file exists in the root and the listing has to hide it.
  ASSERT_TRUE(store_.put_if("snapshots/x/b", bytes_of("22"), std::nullopt));
  ASSERT_TRUE(store_.put("snapshots/x/a", bytes_of("1")));
  ASSERT_TRUE(store_.put("snapshotsX", bytes_of("333")));
  ASSERT_TRUE(store_.put("other/y", bytes_of("4444")));
  // What a writer killed mid-put leaves, and names that are never objects.
  dir_.write("root/snapshots/x/HEAD.part", "half");
  dir_.write("root/snapshots/.hidden/z", "z");
  // The lone FF byte is not UTF-8, so the key is expected to end in U+FFFD, while the size stays
  // that of the content, 2.
  dir_.write("root/snapshots/x/bad\xff", "ff");
  ASSERT_TRUE(exists(dir_.join("root/.cas-lock")));

  auto all = store_.list("snapshots/");
  ASSERT_TRUE(all) << all.error().text();
  // Byte order places "HEAD" ahead of "a", and "b" ahead of the longer name that begins with it.
  EXPECT_EQ(*all, (std::vector<Entry>{{"snapshots/x/HEAD", 4},
                                      {"snapshots/x/a", 1},
                                      {"snapshots/x/b", 2},
                                      {"snapshots/x/bad\xEF\xBF\xBD", 2}}));
  // The four keys above plus "snapshotsX", which the trailing slash had excluded.
  EXPECT_EQ(store_.list("snapshots")->size(), 5u) << "the prefix is text, not a folder";
  EXPECT_EQ(*store_.list("snapshots/x/H"), (std::vector<Entry>{{"snapshots/x/HEAD", 4}}));
  // "other/y" makes six; the twin, the hidden folder and the lock file add nothing.
  EXPECT_EQ(store_.list("")->size(), 6u);
}

// Only a missing root lists as empty. Here opendir fails with "Not a directory", which has to
// surface as an error.
TEST_F(DirStoreTest, ARootThatIsNoFolderFailsTheListing) {
  dir_.write("root", "a file");
  auto listed = store_.list("");
  ASSERT_FALSE(listed);
  EXPECT_EQ(listed.error().kind, Kind::Failed);
  EXPECT_EQ(listed.error().text(), "list " + store_.root() + ": open " + store_.root() + ": Not a directory");
}

// DirStore does not override reachable, so this pins the answer it inherits from Store, and that
// asking creates no folder.
TEST_F(DirStoreTest, IsReachableWithoutARoot) {
  EXPECT_TRUE(store_.reachable(0ms));
  EXPECT_FALSE(exists(store_.root()));
}

// Processes that start their put_if at one signal: of each pair racing to create one key, exactly
// one wins and the other sees Conflict, and the object holds the winner's bytes.
TEST_F(DirStoreTest, OfTwoProcessesRacingToCreateAKeyExactlyOneWins) {
  constexpr int kRounds = 20;
  for (int round = 0; round < kRounds; ++round) {
    // A new key each round, so every round is a race to create and not to replace.
    const std::string key = "race/" + std::to_string(round);
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
      children[c] = ::fork();
      ASSERT_GE(children[c], 0);
      // The child leaves through _exit on each path, so it never returns into the test runner or
      // runs the fixture's destructors.
      if (children[c] == 0) {
        ::close(go[1]);
        char start;
        // Blocks until the parent writes, which holds back the first child until the second has
        // been forked as well.
        if (::read(go[0], &start, 1) != 1) ::_exit(3);
        // Each child builds its own store, so the two share nothing but the folder and its lock
        // file.
        DirStore mine(store_.root());
        auto put = mine.put_if(key, bytes_of("writer " + std::to_string(c)), std::nullopt);
        ::_exit(put ? 0 : put.error().kind == Kind::Conflict ? 1 : 2);
      }
    }
    ::close(go[0]);
    // One byte for each child, as each reads exactly one.
    ASSERT_EQ(::write(go[1], "gg", 2), 2);
    ::close(go[1]);
    // Exit codes are 0 for a win, 1 for Conflict, 2 for another failure and 3 for no start signal.
    // Requiring exactly {0, 1} rules out two winners, two losers and unrelated errors, whichever
    // child came first.
    std::multiset<int> ends;
    int winner = -1;
    for (int c = 0; c < 2; ++c) {
      int status = 0;
      ASSERT_EQ(::waitpid(children[c], &status, 0), children[c]);
      ASSERT_TRUE(WIFEXITED(status));
      ends.insert(WEXITSTATUS(status));
      if (WEXITSTATUS(status) == 0) winner = c;
    }
    ASSERT_EQ(ends, (std::multiset<int>{0, 1})) << "round " << round;
    EXPECT_EQ(store_.get(key, 100)->bytes, bytes_of("writer " + std::to_string(winner)));
  }
  // One object per round also shows that losers left no extra files that would be listed.
  EXPECT_EQ(store_.list("race/")->size(), static_cast<size_t>(kRounds));
}

}  // namespace
}  // namespace pelk::snapshot
