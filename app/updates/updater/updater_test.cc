/*
 * Runs the updater against a feed served on loopback, from the signed feed to the staged copy. The
 * fixture signs and packs a build 2, a feed announces it, check() compares it with the installed
 * build number it is given, and stage() takes the item check() returned and leaves an unpacked
 * copy at the path it is told. Refusals are set up as tables in which one layer at a time is made
 * wrong: the feed, the downloaded bytes, the archive's entries, then the copy inside. The tests
 * compare error codes as well as sentences, because the code shows which layer refused. The last
 * two tests call the address rule and the feed reader directly, with no server.
 */
#include "app/updates/updater/updater.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>

#include "app/updates/updater/testing/loopback_feed.h"
#include "app/updates/updater/testing/next_build_feed.h"
#include "testing/temp_dir.h"

namespace pelk::app::updates {
namespace {

using testing::LoopbackFeed;
using testing::PackedEntry;

// Signatures made with this key are expected to check out against PELK_COPY_TEST_KEY, the key
// given to each Updater here. The two must stay a pair, or the tests that expect a staged copy
// fail at the feed's signature.
spine::SigningKey testKey() {
  auto pem = platform::read_file(PELK_COPY_TEST_PRIVATE_KEY);
  EXPECT_TRUE(pem.ok());
  auto key = spine::privateKeyOfPem(*pem);
  EXPECT_TRUE(key.ok());
  return *key;
}

// Another key than the test key, for signatures that must not check out.
spine::SigningKey otherKey() {
  // A new key is made on each call, so two calls do not give the same signer.
  spine::SigningKey key{};
  auto made = platform::ed25519NewPrivate();
  std::copy(made->begin(), made->end(), key.begin());
  return key;
}

// Names are relative to `folder`, with hidden ones and those in subfolders included, so two sets
// can be compared to show that nothing was added or removed. File contents are not looked at. The
// folder has to exist, since the iterator throws on a missing one.
std::set<std::string> namesIn(const std::string& folder) {
  std::set<std::string> out;
  for (const auto& e : std::filesystem::recursive_directory_iterator(folder)) {
    out.insert(e.path().lexically_relative(folder).string());
  }
  return out;
}

// Each test gets its own folder, feed and archive. The signed tree stays in `next`, so tests can
// take its entries, spoil them and pack them again.
class UpdaterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(testing::signedCopy(dir.join("next"), testKey(), "2", "1.5"));
    archive = testing::packed(testing::entriesOf(dir.join("next")));
    // Left empty here, so in the refusal tests any name found in `opt` was put there by the
    // updater.
    std::filesystem::create_directories(dir.join("opt"));
  }
  // Each call makes a new Updater, so check() and stage() run on separate objects and the item is
  // what links them.
  Updater updater() const {
    return Updater({feed.url("/feed.json"), PELK_COPY_TEST_KEY, "com.omberlux.pelkos", true});
  }
  // The staged copy sits directly in `opt`, and the download uses this name with `.download`
  // added. The tests list `opt` as a whole so that either one left behind is noticed.
  std::string staging() const { return dir.join("opt/.pelkDrive.staged"); }

  pelk::testing::TempDir dir{"updater"};
  LoopbackFeed feed;
  std::string archive;
};

TEST_F(UpdaterTest, ANewerBuildIsFoundFetchedCheckedAndStaged) {
  feed.offer("1.5", "2", archive, testKey());
  // The argument is the installed build, so the feed's build 2 counts as newer than 1.
  auto item = updater().check(1);
  ASSERT_TRUE(item.ok()) << item.error().description;
  EXPECT_EQ(item->version, "1.5");
  EXPECT_EQ(item->notes, "<p>Saves land faster.</p>");
  uint64_t received = 0;
  // The callback is expected to get the bytes of each step and not a running total. For 1000 bytes
  // arriving as 600 and 400, the steps add up to 1000, while totals of 600 and 1000 would give
  // 1600 and fail the comparison with the archive's size.
  auto staged = updater().stage(*item, 1, staging(), [&](uint64_t bytes) { received += bytes; });
  ASSERT_TRUE(staged.ok()) << staged.error().description;
  EXPECT_EQ(received, archive.size());
  // signatureProblem() gives a description when something is wrong, so nullopt is the passing
  // answer.
  EXPECT_EQ(spine::signatureProblem(*staged, PELK_COPY_TEST_KEY), std::nullopt);
  EXPECT_EQ(platform::read_file(*staged + "/bin/pelkDrive").value_or(""), "#!/bin/sh\necho build 2\n");
  // The download itself is gone; only the staged copy is left beside the installed one.
  EXPECT_EQ(namesIn(dir.join("opt")).count(".pelkDrive.staged.download"), 0u);
}

// The feed a copy tried on this machine is shown: the installed copy itself, signed as the next
// build, is what the updater finds, fetches and stages, and the installed copy is left as it was.
TEST_F(UpdaterTest, ACopyOfferedAsItsOwnNextBuildIsStagedAsThatBuild) {
  const std::string installed = dir.join("opt/pelkDrive");
  ASSERT_TRUE(testing::signedCopy(installed, testKey(), "1", "1.4"));
  ASSERT_TRUE(platform::replace_file(installed + "/share/pelkDrive/update-url", feed.url("/feed.json") + "\n", 0644).ok());
  // The manifest signedCopy() made describes the tree before update-url was written. Signing again
  // brings it up to date, which the check of the installed copy at the end relies on.
  ASSERT_TRUE(spine::signCopy(installed, testKey(), "1", "1.4").ok());
  // Taken after the installed copy is complete, so a later difference can come only from offering
  // it.
  const auto before = namesIn(dir.path());
  auto offered = testing::offerCopyAsNextBuild(feed, installed, testKey(), "2", "1.5", dir.path(), "<p>Next.</p>");
  ASSERT_TRUE(offered.ok()) << offered.error();
  // The signed copy it packed was made aside and is gone again.
  EXPECT_EQ(namesIn(dir.path()), before);

  auto item = updater().check(1);
  ASSERT_TRUE(item.ok()) << item.error().description;
  EXPECT_EQ(item->version, "1.5");
  EXPECT_EQ(item->notes, "<p>Next.</p>");
  auto staged = updater().stage(*item, 1, staging());
  ASSERT_TRUE(staged.ok()) << staged.error().description;
  EXPECT_EQ(spine::signatureProblem(*staged, PELK_COPY_TEST_KEY), std::nullopt);
  auto manifest = spine::BundleManifest::read(platform::read_file(*staged + "/" + spine::kManifestName).value_or(""));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->build, "2");
  // The next build names the same feed, so once it is in place the copy still asks it.
  for (const char* file : {"bin/pelkDrive", "share/pelkDrive/update-url"}) {
    // The two fallbacks differ on purpose: if neither file could be read, equal fallbacks would
    // compare equal and the test would pass without having compared anything.
    EXPECT_EQ(platform::read_file(*staged + "/" + file).value_or("staged"),
              platform::read_file(installed + "/" + file).value_or("installed")) << file;
  }
  EXPECT_EQ(spine::signatureProblem(installed, PELK_COPY_TEST_KEY), std::nullopt);
  // Offering signs a build 2. Had that been done in the installed folder and not in a copy set
  // aside, the manifest here would name build 2.
  manifest = spine::BundleManifest::read(platform::read_file(installed + "/" + spine::kManifestName).value_or(""));
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->build, "1");
}

// A copy that cannot be offered says why, and the feed offers nothing.
TEST_F(UpdaterTest, ACopyThatCannotBeOfferedSaysWhy) {
  ASSERT_TRUE(testing::signedCopy(dir.join("with-a-fifo"), testKey(), "1", "1.4"));
  // The pipe is added after signing, so the folder is still a copy's folder and gets past the
  // check that refuses `none`. The failure then comes from the copying step.
  ASSERT_EQ(::mkfifo(dir.join("with-a-fifo/bin/pipe").c_str(), 0600), 0);
  const struct {
    std::string copy;
    std::string starts;  // how the sentence starts
  } cases[] = {
      {dir.join("none"), dir.join("none") + " is not a copy's folder"},
      {dir.join("with-a-fifo"), "the copy could not be copied to " + dir.path() + "/next-build-"},
  };
  const auto before = namesIn(dir.path());
  for (const auto& c : cases) {
    auto offered = testing::offerCopyAsNextBuild(feed, c.copy, testKey(), "2", "1.5", dir.path(), "<p>Next.</p>");
    ASSERT_FALSE(offered.ok()) << c.copy;
    // rfind with position 0 can match only at the very start, so this is a starts-with test. The
    // rest of the sentence is left open, as the folder name goes on after `next-build-`.
    EXPECT_EQ(offered.error().rfind(c.starts, 0), 0u) << offered.error();
    // With no successful offer in this test, check() has to fail. A success would mean that a
    // failed offer still put something on the feed.
    EXPECT_FALSE(updater().check(1).ok()) << c.copy;
    EXPECT_EQ(namesIn(dir.path()), before) << "nothing is left aside for " << c.copy;
  }
}

TEST_F(UpdaterTest, FeedRefusalsCarryTheirCodeAndSentence) {
  const struct {
    const char* name;
    std::function<void(LoopbackFeed&, const std::string&)> serve;
    // The feed offers build 2 in the first two cases, and installed builds 2 and 7 both give
    // kNothingNewer: an equal build is no update, and a lower one is not offered as a downgrade.
    int64_t installed;
    int code;
    std::string sentence;
  } cases[] = {
      {"the same build", [](LoopbackFeed& f, const std::string& a) { f.offer("1.5", "2", a, testKey()); }, 2,
       kNothingNewer, "up to date"},
      {"an older build", [](LoopbackFeed& f, const std::string& a) { f.offer("1.5", "2", a, testKey()); }, 7,
       kNothingNewer, "up to date"},
      {"signed by another key", [](LoopbackFeed& f, const std::string& a) { f.offer("1.5", "2", a, otherKey()); }, 1,
       kBadSignature, "update refused: invalid signature (E3001)"},
      {"a feed changed after signing",
       [](LoopbackFeed& f, const std::string& a) {
         // offer() puts up a feed and signature that match. Replacing the feed alone, with build 3
         // in place of 2, leaves the signature describing the earlier text.
         f.offer("1.5", "2", a, testKey());
         f.serve("/feed.json", testing::feedJson("1.5", "3", "", f.url("/build.tar.gz"), a));
       },
       1, kBadSignature, "update refused: invalid signature (E3001)"},
      {"no signature",
       [](LoopbackFeed& f, const std::string& a) {
         // The feed and the archive stay as offered, so the replaced signature is the one thing
         // wrong.
         f.offer("1.5", "2", a, testKey());
         f.serve("/feed.json.sig", "");
       },
       1, kBadSignature, "update refused: invalid signature (E3001)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A feed of its own for each case, so a file replaced by one case cannot still be served in
    // the next. The fixture's updater() asks the shared feed, which is why an Updater is built
    // here by hand.
    LoopbackFeed own;
    c.serve(own, archive);
    auto item = Updater({own.url("/feed.json"), PELK_COPY_TEST_KEY, "com.omberlux.pelkos", true}).check(c.installed);
    ASSERT_FALSE(item.ok());
    EXPECT_EQ(item.error().code, c.code);
    EXPECT_EQ(updateErrorSentence(item.error().code, item.error().description), c.sentence);
  }
}

TEST_F(UpdaterTest, ADownloadThatIsNotTheSignedOneWritesNothing) {
  std::string flipped = archive;
  // Flips the lowest bit of the middle byte. The length stays the same, so the digest alone can
  // tell this archive from the signed one.
  flipped[flipped.size() / 2] ^= 0x01;
  const struct {
    const char* name;
    std::string served;
    std::string announced;  // what the feed's length and digest describe
  } cases[] = {
      {"longer than signed", archive + "x", archive},
      {"shorter than signed", archive.substr(0, archive.size() - 1), archive},
      {"same length, another digest", flipped, archive},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The feed itself is correctly signed and announces the real archive, so check() succeeds and
    // the refusal has to come from stage(). With an archive of 1000 bytes the feed says 1000 in
    // all three cases, while 1001, 999 and 1000 bytes are served.
    feed.serveFeed(testing::feedJson("1.5", "2", "", feed.url("/build.tar.gz"), c.announced), testKey());
    feed.serve("/build.tar.gz", c.served);
    auto item = updater().check(1);
    ASSERT_TRUE(item.ok());
    auto staged = updater().stage(*item, 1, staging());
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().code, kBadSignature) << staged.error().description;
    // The download file would show here too, so it must be gone as well as the staged copy.
    EXPECT_TRUE(namesIn(dir.join("opt")).empty());
  }
}

TEST_F(UpdaterTest, EveryUnsafeEntryIsRefusedBeforeAnythingIsWritten) {
  auto entries = testing::entriesOf(dir.join("next"));
  // Copies the sound entries for each case, so each archive holds exactly one bad entry and its
  // refusal cannot be due to another.
  const auto with = [&](PackedEntry e) {
    auto all = entries;
    all.push_back(std::move(e));
    return all;
  };
  const struct {
    const char* name;
    std::vector<PackedEntry> entries;
  } cases[] = {
      {"an absolute path", with({"/tmp/pelk-updater-absolute", AE_IFREG, 0644, "x"})},
      {"a path through ..", with({"bin/../../escaped", AE_IFREG, 0644, "x"})},
      {"a device", with({"bin/null", AE_IFCHR, 0644})},
      {"a FIFO", with({"bin/pipe", AE_IFIFO, 0644})},
      {"a set-user-id program", with({"bin/helper", AE_IFREG, 04755, "x"})},
      {"a set-group-id program", with({"bin/helper", AE_IFREG, 02755, "x"})},
      {"a link to an absolute place", with({"bin/out", AE_IFLNK, 0777, "", "/etc"})},
      {"a link climbing out", with({"bin/out", AE_IFLNK, 0777, "", "../../outside"})},
      {"a hard link to outside", with({"bin/hard", AE_IFREG, 0644, "", "../outside", true})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The unsafe entry comes last, so a reader that wrote as it judged would have written the rest.
    const std::string bad = testing::packed(c.entries);
    // The feed is signed over the bad archive itself, so signature, length and digest all agree.
    // What is left to refuse it is the look at its entries, hence kFailedValidation below and not
    // kBadSignature.
    feed.offer("1.5", "2", bad, testKey());
    auto item = updater().check(1);
    ASSERT_TRUE(item.ok());
    auto staged = updater().stage(*item, 1, staging());
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().code, kFailedValidation) << staged.error().description;
    EXPECT_EQ(updateErrorSentence(staged.error().code, staged.error().description),
              "update refused: failed validation (E3002)");
    // This also covers the path through `..`: below the staging folder, `bin/../../escaped` leads
    // to `opt/escaped`, which the listing would show.
    EXPECT_TRUE(namesIn(dir.join("opt")).empty());
    // This place lies outside the test's own folder, so no listing above would reveal it.
    EXPECT_FALSE(std::filesystem::exists("/tmp/pelk-updater-absolute"));
    EXPECT_FALSE(std::filesystem::exists(dir.join("escaped")));
  }
}

TEST_F(UpdaterTest, ALinkInsideTheCopyIsNoUnsafeEntry) {
  auto entries = testing::entriesOf(dir.join("next"));
  // The target counts from the link's own folder: two steps up from `share/pelkDrive` is the top
  // of the copy, and `bin/pelkDrive` lies inside it. The same two steps from `bin`, as in the
  // refused link above, end outside.
  entries.push_back({"share/pelkDrive/current", AE_IFLNK, 0777, "", "../../bin/pelkDrive"});
  const std::string path = dir.write("inside.tar.gz", testing::packed(entries));
  EXPECT_EQ(unsafeArchiveEntry(path), std::nullopt);
}

TEST_F(UpdaterTest, ACopyThatDoesNotCheckOutOrIsNotNewerIsRemoved) {
  // Build 2 as its feed says, but the copy inside names build 1.
  ASSERT_TRUE(testing::signedCopy(dir.join("older"), testKey(), "1", "1.4"));
  auto unsigned_ = testing::entriesOf(dir.join("next"));
  // The manifest and its signature go together, leaving the program files as they were.
  std::erase_if(unsigned_, [](const PackedEntry& e) { return e.path == "manifest" || e.path == "manifest.sig"; });
  auto changed = testing::entriesOf(dir.join("next"));
  for (auto& e : changed) {
    // The manifest packed with it still describes the file without this line.
    if (e.path == "bin/pelkDrive") e.data += "echo changed\n";
  }
  auto otherSigned = dir.join("other");
  // Only the copy inside carries the other key. The feed is signed with the test key, so check()
  // passes and the copy's own signature is what fails.
  ASSERT_TRUE(testing::signedCopy(otherSigned, otherKey(), "2", "1.5"));
  const struct {
    const char* name;
    std::string archive;
    int code;
    std::string sentence;
  } cases[] = {
      {"no manifest", testing::packed(unsigned_), kFailedValidation,
       "update refused: its signature is missing or not valid (E3002)"},
      {"a file changed after signing", testing::packed(changed), kFailedValidation,
       "update refused: its signature is missing or not valid (E3002)"},
      {"signed by another key", testing::packed(testing::entriesOf(otherSigned)), kFailedValidation,
       "update refused: its signature is missing or not valid (E3002)"},
      {"an older build inside", testing::packed(testing::entriesOf(dir.join("older"))), kNotNewer,
       "update refused: not newer than the installed version (E4006)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The feed promises build 2 in all four cases. For the older copy that gets past check(), and
    // the build 1 in the manifest inside is then compared with installed build 1, giving kNotNewer
    // and not the feed's kNothingNewer.
    feed.offer("1.5", "2", c.archive, testKey());
    auto item = updater().check(1);
    ASSERT_TRUE(item.ok());
    auto staged = updater().stage(*item, 1, staging());
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().code, c.code) << staged.error().description;
    EXPECT_EQ(updateErrorSentence(staged.error().code, staged.error().description), c.sentence);
    EXPECT_TRUE(namesIn(dir.join("opt")).empty());
  }
}

TEST(UpdaterFetchTest, OnlyHttpsOrLoopbackHttpWhenAllowed) {
  // The flag opens plain http to loopback hosts and nothing more: file and ftp stay refused with
  // it set. The host must match as a whole, so `127.0.0.1.example` is refused although it begins
  // like a loopback address, and in the address with two @ signs the host is what follows the last
  // one.
  const struct {
    const char* url;
    bool loopback;
    bool allowed;
  } cases[] = {
      {"https://updates.example/feed.json", false, true},
      {"http://updates.example/feed.json", false, false},
      {"http://updates.example/feed.json", true, false},
      {"http://127.0.0.1:8080/feed.json", false, false},
      {"http://127.0.0.1:8080/feed.json", true, true},
      {"http://localhost/feed.json", true, true},
      {"http://[::1]:80/feed.json", true, true},
      {"http://127.0.0.1.example/feed.json", true, false},
      {"http://user@127.0.0.1@updates.example/", true, false},
      {"file:///etc/passwd", true, false},
      {"ftp://127.0.0.1/feed.json", true, false},
  };
  for (const auto& c : cases) EXPECT_EQ(fetchAllowed(c.url, c.loopback), c.allowed) << c.url << " " << c.loopback;
}

TEST(UpdaterFeedTest, AFeedReadsOnlyWithEveryFieldTyped) {
  // A SHA-256 digest is 32 bytes, which makes 64 hex digits.
  const std::string digest(64, 'a');
  const std::string good = "{\"version\":\"1.5\",\"build\":\"2\",\"notes\":\"\",\"url\":\"https://x/a\",\"length\":10,"
                           "\"sha256\":\"" + digest + "\"}";
  auto item = feedItemOf(good);
  ASSERT_TRUE(item.has_value());
  EXPECT_EQ(item->length, 10u);
  // Beyond the first two, these texts are well-formed JSON objects, so the refusal has to come
  // from the field checks: a build given as a number, a length of 1.5 or -1, and a digest of two
  // letters.
  for (const std::string& bad : std::vector<std::string>{
           std::string("[]"), std::string("not json"),
           "{\"version\":\"1.5\",\"build\":2,\"notes\":\"\",\"url\":\"u\",\"length\":10,\"sha256\":\"" + digest + "\"}",
           "{\"version\":\"1.5\",\"build\":\"2\",\"notes\":\"\",\"url\":\"u\",\"length\":1.5,\"sha256\":\"" + digest + "\"}",
           "{\"version\":\"1.5\",\"build\":\"2\",\"notes\":\"\",\"url\":\"u\",\"length\":-1,\"sha256\":\"" + digest + "\"}",
           std::string("{\"version\":\"1.5\",\"build\":\"2\",\"notes\":\"\",\"url\":\"u\",\"length\":1,\"sha256\":\"zz\"}"),
       }) {
    EXPECT_FALSE(feedItemOf(bad).has_value()) << bad;
  }
}

}  // namespace
}  // namespace pelk::app::updates
