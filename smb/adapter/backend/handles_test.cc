// New names judged against the built daemon, and the stream and furniture handles.
#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "smb/adapter/backend/backend_fixture.h"
#include "smb/adapter/backend/small_handles.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

// The stream tests count requests of this operation at the proxy to learn how many times a
// stream's bytes were sent to the daemon.
constexpr uint8_t kOpStreamSet = 18;
const std::string kQuestion = "\xEF\x80\xA5";  // "?" as the system's client writes it
const std::string kColon = "\xEF\x80\xA2";     // ":"

// Adds helpers that look behind the backend: refusal_lines reads the record file from disk and
// stream_bytes asks the daemon directly, so a test does not take a handle's word for what was
// stored.
class Served : public BackendFixture {
 protected:
  // A file that does not exist yet counts as zero lines, because the first getline fails at once.
  size_t refusal_lines() {
    std::ifstream in(refusals_file());
    size_t n = 0;
    for (std::string line; std::getline(in, line);) ++n;
    return n;
  }
  // Reduces a create to one comparable value. A handle that was made is closed straight away, and
  // success is answered as Io, which the tests spell kMade.
  SmbError::Kind create_kind(const std::string& name) {
    auto made = open(name, writer(Disposition::Create));
    if (!made) return made.error().kind();
    EXPECT_TRUE(close(std::move(*made)).ok());
    return SmbError::Io;
  }
  static constexpr SmbError::Kind kMade = SmbError::Io;
  // Fetches the stored bytes through the link, past any open handle's memory. The file must exist,
  // since its id is taken without a check.
  Bytes stream_bytes(const std::string& file, const std::string& stream) {
    auto located = run(backend_->locate(path(file)));
    auto got = run(link_->stream_get(located->second->id, stream));
    EXPECT_TRUE(got.ok());
    return got.ok() ? *got : Bytes{};
  }
};

TEST_F(Served, ANewNameWindowsCannotOpenIsRefusedAndRecorded) {
  start();
  pelk::testing::StderrCapture err;
  EXPECT_EQ(create_kind("Plan" + kQuestion + ".docx"), SmbError::NameInvalid);
  EXPECT_EQ(refusal_lines(), 1u);
  EXPECT_EQ(create_kind("._Plan" + kQuestion + ".docx"), SmbError::NameInvalid);
  // An AppleDouble companion is refused like its main file but adds no line to the record, so the
  // count stays at 1.
  EXPECT_EQ(refusal_lines(), 1u);
  // The custom-icon file, "Icon" and a carriage return as the system's client writes it.
  EXPECT_EQ(create_kind("Icon\xEF\x80\x8D"), kMade);
}

// Over the wire the system's client sends a forbidden character as its private-use stand-in, and
// the stand-in is judged as the character it stands for.
TEST_F(Served, AQuestionMarkStandInFromAClientIsJudgedAsAQuestionMark) {
  start();
  const std::string name = "a" + kQuestion + "b.txt";
  pelk::testing::StderrCapture err;
  const std::string said = impacket("create '" + name + "'");
  EXPECT_NE(said.find("create 0xc0000033"), std::string::npos) << said;
  EXPECT_EQ(err.count("pelkos-smb: refused the new name " + name +
                      ": character U+003F (Windows cannot open it); nothing was written"),
            1u)
      << err.text();
  ASSERT_EQ(refusal_lines(), 1u);
  std::ifstream in(refusals_file());
  std::string line;
  std::getline(in, line);
  // The line starts with a stamp that varies from run to run, so the comparison covers just the
  // drive id and the name after it.
  EXPECT_TRUE(line.ends_with("\t" + daemon_.drive_id() + "\t" + name)) << line;
  // The lookup itself must succeed and come back empty; a failed lookup would prove nothing about
  // the file.
  auto located = run(backend_->locate(path(name)));
  ASSERT_TRUE(located.ok());
  EXPECT_FALSE(located->second.has_value()) << "nothing was created";
}

// Files another computer named with characters SMB refuses: their folder lists them all under
// the substitutes SMB clients use, each opens by that name and reads as saved, and a new name
// beside them is judged as usual.
TEST_F(Served, NamesSmbRefusesListUnderSubstitutesAndOpenAndTheFolderStillJudges) {
  start();
  // Each pair holds the drive's own name, then the name a client is shown. The literal for "e*f"
  // is split because an "f" right after \xA1 would be read as another hex digit of the escape.
  const std::pair<std::string, std::string> made[] = {
      {"a?b", "a" + kQuestion + "b"}, {"c:d", "c" + kColon + "d"}, {"e*f", "e\xEF\x80\xA1" "f"},
      {"tab\tname", "tab\xEF\x80\x89name"}, {"plain.txt", "plain.txt"}};
  for (const auto& [name, shown] : made) {
    // Created through the link in the root, folder 0, because the backend would judge these as new
    // names and refuse them.
    ASSERT_TRUE(run(link_->create(0, false, name)).ok()) << name;
    // Written by the name a client sees: the lookup finds the drive's own name behind it.
    put(shown, "bytes of " + name);
  }
  // Capture starts once the files exist, so the count below covers what the listing and the opens
  // print, not the setup.
  pelk::testing::StderrCapture err;
  auto root = open("", reader());
  ASSERT_TRUE(root.ok());
  auto listed = run((*root)->list_dir(std::nullopt));
  ASSERT_TRUE(listed.ok()) << listed.error().display();
  ASSERT_TRUE(close(std::move(*root)).ok());
  std::set<std::string> names;
  for (const DirEntry& e : *listed) names.insert(e.name);
  for (const auto& [name, shown] : made) {
    EXPECT_TRUE(names.contains(shown)) << name;
    auto file = open(shown, reader());
    ASSERT_TRUE(file.ok()) << name << ": " << file.error().display();
    auto got = run((*file)->read(0, 100));
    ASSERT_TRUE(got.ok());
    EXPECT_EQ(std::string(got->begin(), got->end()), "bytes of " + name);
    ASSERT_TRUE(close(std::move(*file)).ok());
  }
  EXPECT_EQ(names.size(), 5u + 3u) << "the five, the volume icon, . and ..";
  // Four of the five, as plain.txt needs no substitute. The line appears once although the folder
  // was listed and five names in it were then opened.
  EXPECT_EQ(err.count("pelkos-smb: folder 0 holds 4 item(s) whose names SMB cannot carry"), 1u) << err.text();
  // The folder's listing is whole again, so new names in it are judged.
  EXPECT_EQ(create_kind("Plan" + kQuestion + ".docx"), SmbError::NameInvalid);
  EXPECT_EQ(refusal_lines(), 1u);
  const auto said = smbclient("ls");
  EXPECT_EQ(said.status, 0) << said.out;
  EXPECT_NE(said.out.find("plain.txt"), std::string::npos) << said.out;
}

TEST_F(Served, ANameThatLeftThroughThisMountMayComeBackForTenMinutes) {
  start();
  const std::string early = "early" + kColon + "a.txt";
  const std::string late = "late" + kColon + "a.txt";
  for (const auto& name : {early, late}) {
    // Creating at the daemon avoids the judging of new names, and removing through the backend is
    // what makes the mount remember that the name left.
    ASSERT_TRUE(run(link_->create(0, false, name)).ok());
    ASSERT_TRUE(run(backend_->unlink(path(name))).ok());
  }
  EXPECT_EQ(create_kind(early), kMade);
  // Moves the clock by exactly the limit. An entry counts while its age is below kLeftCountsNanos,
  // so at equality the second name has already expired.
  left_clock_ += kLeftCountsNanos;
  EXPECT_EQ(create_kind(late), SmbError::NameInvalid);
}

TEST_F(Served, ASavesLockAndOwnerFilesInheritTheirSiblingsFault) {
  start();
  const std::string plan = "Plan" + kQuestion + ".docx";
  ASSERT_TRUE(run(link_->create(0, false, plan)).ok());
  EXPECT_EQ(create_kind("~$" + plan), kMade);
  EXPECT_EQ(create_kind(".~lock." + plan + "#"), kMade);
  // The extra "n" stands before the question mark, so the name does not begin with "Plan?" and the
  // fault counts as its own.
  EXPECT_EQ(create_kind("Plann" + kQuestion + ".docx"), SmbError::NameInvalid);
}

TEST_F(Served, TheRootsFinderInfoIsFixed) {
  start();
  // An empty file part before the colon addresses a stream of the share's root folder.
  auto info = open(":AFP_AfpInfo", reader());
  ASSERT_TRUE(info.ok()) << info.error().display();
  auto head = run((*info)->read(0, 16));
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(*head, (Bytes{0x41, 0x46, 0x50, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x80, 0, 0, 0}));
  auto flag = run((*info)->read(24, 1));
  EXPECT_EQ(*flag, Bytes{0x04});
  // Sixteen bytes are asked for at offset 50 and ten come back, which puts the end of the stream
  // at 60.
  auto tail = run((*info)->read(50, 16));
  EXPECT_EQ(tail->size(), 10u);
  const uint8_t byte = 1;
  EXPECT_EQ(run((*info)->write(0, std::span(&byte, 1))).error().kind(), SmbError::AccessDenied);
  ASSERT_TRUE(close(std::move(*info)).ok());
  // Even a create is answered with AccessDenied, not Exists, while any other stream name on the
  // root is simply not found.
  EXPECT_EQ(open(":AFP_AfpInfo", reader(Disposition::Create)).error().kind(), SmbError::AccessDenied);
  EXPECT_EQ(open(":other", reader()).error().kind(), SmbError::NotFound);
}

TEST_F(Served, AStreamIsHeldInMemoryAndWrittenOnceAtClose) {
  start();
  if (!(share_->capabilities & kDaemonStreams)) GTEST_SKIP() << "the daemon serves no named streams";
  put("f.txt", "file");
  auto made = open("f.txt:note", writer(Disposition::OpenIf));
  ASSERT_TRUE(made.ok()) << made.error().display();
  const std::string text = "hello";
  // Writing 5 bytes at offset 100 of an empty stream leaves a gap that must read as zeros, giving
  // a size of 100 + 5 = 105 before anything is sent.
  auto wrote = run((*made)->write(100, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size())));
  ASSERT_TRUE(wrote.ok());
  EXPECT_EQ(run((*made)->stat())->size, 105u);
  EXPECT_TRUE(run((*made)->read(200, 10))->empty());
  // Taken just before the close, so the difference afterwards is what the close itself sent.
  const uint64_t sets = proxy_->requests(kOpStreamSet);
  ASSERT_TRUE(close(std::move(*made)).ok());
  EXPECT_EQ(proxy_->requests(kOpStreamSet), sets + 1);
  Bytes want(100, 0);
  want.insert(want.end(), text.begin(), text.end());
  EXPECT_EQ(stream_bytes("f.txt", "note"), want);

  auto reread = open("f.txt:note", reader());
  ASSERT_TRUE(reread.ok());
  EXPECT_EQ(*run((*reread)->read(100, 5)), Bytes(text.begin(), text.end()));
  ASSERT_TRUE(close(std::move(*reread)).ok());
  // Closing a handle that changed nothing sends nothing, so the count has not moved since the
  // first close.
  EXPECT_EQ(proxy_->requests(kOpStreamSet), sets + 1);

  // No write follows this open. Emptying the stream is itself a change that the close must carry
  // to the daemon.
  auto emptied = open("f.txt:note", writer(Disposition::OverwriteIf));
  ASSERT_TRUE(emptied.ok());
  ASSERT_TRUE(close(std::move(*emptied)).ok());
  EXPECT_TRUE(stream_bytes("f.txt", "note").empty());
}

TEST_F(Served, AStreamWhoseFlushFailedIsWrittenOnceByItsClose) {
  start();
  if (!(share_->capabilities & kDaemonStreams)) GTEST_SKIP() << "the daemon serves no named streams";
  put("f.txt", "file");
  auto made = open("f.txt:AFP_AfpInfo", writer(Disposition::OpenIf));
  ASSERT_TRUE(made.ok()) << made.error().display();
  const Bytes info(60, 0x2A);
  ASSERT_TRUE(run((*made)->write(0, info)).ok());
  // Overlaps the first three of the 60 bytes, so the single request at close has to carry both
  // writes merged.
  ASSERT_TRUE(run((*made)->write(0, Bytes{'A', 'F', 'P'})).ok());
  const uint64_t sets = proxy_->requests(kOpStreamSet);
  // The daemon cannot be reached: the flush fails and nothing reaches it.
  ASSERT_TRUE(proxy_->refuse_connections(true).ok());
  // The failed flush must leave the handle still holding unsent changes; otherwise the close would
  // send nothing and the bytes would be lost.
  EXPECT_FALSE(run((*made)->flush()).ok());
  ASSERT_TRUE(proxy_->refuse_connections(false).ok());
  EXPECT_EQ(proxy_->requests(kOpStreamSet), sets);
  ASSERT_TRUE(close(std::move(*made)).ok());
  EXPECT_EQ(proxy_->requests(kOpStreamSet), sets + 1);
  Bytes want = info;
  // The expected content is "AFP" followed by the remaining 57 bytes of the first write.
  std::copy_n("AFP", 3, want.begin());
  EXPECT_EQ(stream_bytes("f.txt", "AFP_AfpInfo"), want);
}

TEST_F(Served, AStreamNeverGrowsPastTheDaemonsCap) {
  start();
  if (!(share_->capabilities & kDaemonStreams)) GTEST_SKIP() << "the daemon serves no named streams";
  put("f.txt", "file");
  auto made = open("f.txt:big", writer(Disposition::OpenIf));
  ASSERT_TRUE(made.ok());
  Handle& s = **made;
  const Bytes four(4, 7);
  ASSERT_TRUE(run(s.write(0, four)).ok());
  struct Case {
    uint64_t offset;
    const char* what;
  };
  // Four bytes at kStreamCap - 3 end one byte past the cap. At UINT64_MAX - 1 the sum of offset
  // and length wraps round to 2, which a plain comparison with the cap would accept.
  const Case cases[] = {
      {kStreamCap - 3, "past the cap"},
      {UINT64_MAX - 1, "an offset whose end overflows"},
  };
  for (const Case& c : cases) {
    auto refused = run(s.write(c.offset, four));
    ASSERT_FALSE(refused.ok()) << c.what;
    EXPECT_EQ(refused.error().kind(), SmbError::DiskFull) << c.what;
    // A refused write changes nothing: the size is still that of the first four bytes.
    EXPECT_EQ(run(s.stat())->size, 4u) << c.what;
  }
  EXPECT_EQ(run(s.truncate(kStreamCap + 1)).error().kind(), SmbError::DiskFull);
  EXPECT_EQ(run(s.stat())->size, 4u);
  // Ends exactly at the cap, which is allowed; the limit is the largest permitted size, not the
  // first forbidden one.
  EXPECT_TRUE(run(s.write(kStreamCap - 4, four)).ok());
  EXPECT_EQ(run(s.stat())->size, kStreamCap);
  ASSERT_TRUE(close(std::move(*made)).ok());
}

TEST_F(Served, AStreamOpenedWithoutWriteRefusesChanges) {
  start();
  if (!(share_->capabilities & kDaemonStreams)) GTEST_SKIP() << "the daemon serves no named streams";
  put("f.txt", "file");
  auto made = open("f.txt:s", writer(Disposition::Create));
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(close(std::move(*made)).ok());
  EXPECT_EQ(open("f.txt:s", writer(Disposition::Create)).error().kind(), SmbError::Exists);
  EXPECT_EQ(open("f.txt:missing", reader()).error().kind(), SmbError::NotFound);
  auto ro = open("f.txt:s", reader());
  ASSERT_TRUE(ro.ok());
  const uint8_t byte = 1;
  EXPECT_EQ(run((*ro)->write(0, std::span(&byte, 1))).error().kind(), SmbError::AccessDenied);
  // The stream is already empty, so this would change nothing, yet it is refused: the handle's
  // access decides, not the effect.
  EXPECT_EQ(run((*ro)->truncate(0)).error().kind(), SmbError::AccessDenied);
  ASSERT_TRUE(close(std::move(*ro)).ok());
}

TEST_F(Served, WithoutStreamsAtTheDaemonStreamOpensAreNotSupported) {
  // Starts the daemon with the stream capability withheld.
  start(kDaemonStreams);
  put("f.txt", "file");
  // OpenIf would create a missing stream, so the answer shows that streams as such are
  // unsupported, not that this one is absent.
  EXPECT_EQ(open("f.txt:s", reader(Disposition::OpenIf)).error().kind(), SmbError::NotSupported);
  EXPECT_EQ(backend_->capabilities() & kCapNamedStreams, 0u);
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
