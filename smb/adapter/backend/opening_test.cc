// Opening and look-up against the built daemon: through smbclient on a real server core, and the
// backend's open called directly where the exact disposition and options matter.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <random>

#include "smb/adapter/backend/backend_fixture.h"
#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/icon_item.h"
#include "testing/log_capture.h"

namespace pelk::smb::adapter::testing {
namespace {

constexpr uint8_t kOpChild = 32;
constexpr uint8_t kOpCreate = 11;

std::string sha256_of(const std::string& file) {
  FILE* p = ::popen(("sha256sum '" + file + "'").c_str(), "r");
  char buf[65] = {};
  const size_t n = std::fread(buf, 1, 64, p);
  ::pclose(p);
  return std::string(buf, n);
}

SmbError::Kind kind_of(const SmbResult<std::unique_ptr<Handle>>& r) { return r.ok() ? SmbError::Io : r.error().kind(); }

class Opening : public BackendFixture {};

TEST_F(Opening, TheRootListsTheDrivesFilesAndTheVolumeIcon) {
  start();
  put("notes.txt", "hello");
  mkdir("Projects");
  auto said = smbclient("ls");
  EXPECT_EQ(said.status, 0) << said.out;
  EXPECT_NE(said.out.find("notes.txt"), std::string::npos) << said.out;
  EXPECT_NE(said.out.find("Projects"), std::string::npos) << said.out;
  EXPECT_NE(said.out.find(".VolumeIcon.icns"), std::string::npos) << said.out;
}

TEST_F(Opening, FiftyMebibytesPutLandAndComeBackByteForByte) {
  start();
  const std::string local = support_.join("big.bin");
  {
    std::ofstream out(local, std::ios::binary);
    std::mt19937_64 rng(7);
    std::string block(1 << 20, '\0');
    for (int i = 0; i < 50; ++i) {
      for (auto& c : block) c = static_cast<char>(rng());
      out << block;
    }
  }
  auto put_said = smbclient("put big.bin");
  ASSERT_EQ(put_said.status, 0) << put_said.out;

  auto located = run(backend_->locate(path("big.bin")));
  ASSERT_TRUE(located.ok());
  ASSERT_TRUE(located->second.has_value());
  const uint64_t id = located->second->id;
  for (const auto& l : [&] {
         std::vector<std::shared_ptr<Landing>> all;
         auto map = link_->landings().lock();
         if (auto it = map->find(id); it != map->end()) all = it->second;
         return all;
       }())
    (void)run(l->over());
  auto item = run(link_->metadata(id));
  ASSERT_TRUE(item.ok());
  EXPECT_EQ(item->size, 50u << 20);
  EXPECT_GT(item->version, 0u);
  auto tail = run(link_->read_at(id, (50u << 20) - 16, 16, item->version));
  ASSERT_TRUE(tail.ok());
  std::ifstream in(local, std::ios::binary);
  in.seekg((50 << 20) - 16);
  std::string want(16, '\0');
  in.read(want.data(), 16);
  EXPECT_EQ(std::string(tail->begin(), tail->end()), want);

  const std::string back_dir = support_.join("back");
  ASSERT_EQ(::mkdir(back_dir.c_str(), 0700), 0);
  auto get_said = smbclient("get big.bin", back_dir);
  ASSERT_EQ(get_said.status, 0) << get_said.out;
  EXPECT_EQ(sha256_of(platform::join(back_dir, "big.bin")), sha256_of(local));
}

TEST_F(Opening, APathIsResolvedWithOneChildLookupPerName) {
  start();
  if (!(share_->capabilities & kDaemonChild)) GTEST_SKIP() << "the daemon does not serve child look-ups";
  mkdir("a");
  mkdir("a/b");
  mkdir("a/b/c");
  put("a/b/c/d.txt", "deep");
  const uint64_t before = proxy_->requests(kOpChild);
  const uint64_t listings = proxy_->requests(3);
  auto opened = open("a/b/c/d.txt", reader());
  ASSERT_TRUE(opened.ok());
  EXPECT_EQ(proxy_->requests(kOpChild) - before, 4u);
  EXPECT_EQ(proxy_->requests(3), listings);
  ASSERT_TRUE(close(std::move(*opened)).ok());
}

TEST_F(Opening, WithoutChildLookupsAPathIsResolvedByListingsAndSaidOnce) {
  start(kDaemonChild);
  pelk::testing::StderrCapture err;
  mkdir("a");
  put("a/x.txt", "x");
  const uint64_t children = proxy_->requests(kOpChild);
  for (int i = 0; i < 2; ++i) {
    auto opened = open("a/X.TXT", reader());
    ASSERT_TRUE(opened.ok());
    ASSERT_TRUE(close(std::move(*opened)).ok());
  }
  EXPECT_EQ(proxy_->requests(kOpChild), children);
  EXPECT_EQ(err.count("pelkos-smb: this daemon does not serve OP_CHILD, so every path lookup lists the whole folder; "
                      "listings in a large bin will be slow"),
            1u);
}

TEST_F(Opening, TheRootAndTheVolumeIconAreTheAdaptersOwn) {
  start();
  auto root = open("", reader());
  ASSERT_TRUE(root.ok());
  auto root_stat = run((*root)->stat());
  ASSERT_TRUE(root_stat.ok());
  EXPECT_EQ(root_stat->name, "pelkbench");
  EXPECT_TRUE(root_stat->is_dir);
  ASSERT_TRUE(close(std::move(*root)).ok());

  auto icon = open(".VolumeIcon.icns", reader());
  ASSERT_TRUE(icon.ok());
  auto head = run((*icon)->read(0, 4));
  ASSERT_TRUE(head.ok());
  EXPECT_EQ(std::string(head->begin(), head->end()), "icns");
  const uint8_t byte = 0;
  auto wrote = run((*icon)->write(0, std::span(&byte, 1)));
  EXPECT_EQ(wrote.error().kind(), SmbError::AccessDenied);
  ASSERT_TRUE(close(std::move(*icon)).ok());
  EXPECT_EQ(kind_of(open(".VolumeIcon.icns", writer())), SmbError::AccessDenied);
  EXPECT_EQ(kind_of(open(".VolumeIcon.icns", writer(Disposition::Create))), SmbError::Exists);
}

TEST_F(Opening, DispositionsAndOptionsAnswerTheirKinds) {
  start();
  put("file.txt", "bytes");
  mkdir("folder");
  put("folder/inner.txt", "x");
  OpenOptions as_folder = reader();
  as_folder.directory = true;
  OpenOptions as_file = reader();
  as_file.non_directory = true;
  OpenOptions doomed_folder = writer();
  doomed_folder.delete_on_close = true;
  doomed_folder.data = false;
  OpenOptions truncating_reader = reader(Disposition::Overwrite);

  struct Case {
    const char* path;
    OpenOptions options;
    SmbError::Kind kind;
  };
  const Case cases[] = {
      {"file.txt", writer(Disposition::Create), SmbError::Exists},
      {"missing.txt", reader(), SmbError::NotFound},
      {"missing.txt", writer(Disposition::Overwrite), SmbError::NotFound},
      {"file.txt/deeper/x.txt", reader(), SmbError::NotADirectory},
      {"nowhere/x.txt", reader(), SmbError::PathNotFound},
      {"file.txt", as_folder, SmbError::NotADirectory},
      {"folder", as_file, SmbError::IsDirectory},
      {"folder", doomed_folder, SmbError::NotEmpty},
      {"file.txt", truncating_reader, SmbError::AccessDenied},
  };
  for (const Case& c : cases) EXPECT_EQ(kind_of(open(c.path, c.options)), c.kind) << c.path;
}

TEST_F(Opening, OneWriterPerFileAndARenamerForAnAttributeOpen) {
  start();
  put("report.docx", "draft");
  auto first = open("report.docx", writer(Disposition::OverwriteIf));
  ASSERT_TRUE(first.ok());
  const uint64_t id = run(backend_->locate(path("report.docx")))->second->id;
  {
    pelk::testing::StderrCapture err;
    EXPECT_EQ(kind_of(open("report.docx", writer(Disposition::OverwriteIf))), SmbError::Sharing);
    EXPECT_EQ(err.count("pelkos-smb: refused a second writer for Id(" + std::to_string(id) + ")"), 1u) << err.text();
  }
  const Bytes longer(12, 'y');
  ASSERT_TRUE(run((*first)->write(0, longer)).ok());
  OpenOptions attributes = writer();
  attributes.data = false;
  auto renamer = open("report.docx", attributes);
  ASSERT_TRUE(renamer.ok());
  EXPECT_EQ((*renamer)->identity(), std::optional<uint64_t>(id));
  // Its status shows the length the writing handle has reached.
  EXPECT_EQ(run((*renamer)->stat())->size, 12u);
  EXPECT_EQ(run((*renamer)->read(0, 4)).error().kind(), SmbError::AccessDenied);
  EXPECT_TRUE((*renamer)->may_rename(path("report old.docx")).ok());
  EXPECT_EQ((*renamer)->may_rename(path(".smbdeleteAAA1f")).error().kind(), SmbError::Sharing);
  EXPECT_TRUE((*renamer)->may_rename(path(".smbdeleteAAAxyz")).ok());
  EXPECT_EQ((*renamer)->may_rename(path(".Trashes/501/report.docx")).error().kind(), SmbError::Sharing);
  EXPECT_EQ((*renamer)->may_delete().error().kind(), SmbError::Sharing);
  ASSERT_TRUE(close(std::move(*renamer)).ok());

  OpenOptions doomed = writer();
  doomed.delete_on_close = true;
  EXPECT_EQ(kind_of(open("report.docx", doomed)), SmbError::Sharing);
  ASSERT_TRUE(close(std::move(*first)).ok());
  auto again = open("report.docx", writer(Disposition::OverwriteIf));
  EXPECT_TRUE(again.ok());
  if (again.ok()) {
    ASSERT_TRUE(close(std::move(*again)).ok());
  }
}

// Times set through a second handle while the first writes (an archive extractor through a
// mount) go with the writer's save and are on the drive once it lands.
TEST_F(Opening, TimesSetThroughASecondHandleWhileAnotherWritesGoWithTheSave) {
  start();
  put("unpacked.c", "old");
  auto writing = open("unpacked.c", writer(Disposition::OverwriteIf));
  ASSERT_TRUE(writing.ok());
  const Bytes bytes = {'i', 'n', 't'};
  ASSERT_TRUE(run((*writing)->write(0, bytes)).ok());
  OpenOptions attributes = writer();
  attributes.data = false;
  auto second = open("unpacked.c", attributes);
  ASSERT_TRUE(second.ok());
  constexpr uint64_t kMillis = 1'600'000'000'000;  // September 2020
  FileTimes times;
  times.written = kUnixEpochAsFiletime + kMillis * 10'000;
  EXPECT_TRUE(run((*second)->set_times(times)).ok());
  ASSERT_TRUE(close(std::move(*second)).ok());
  ASSERT_TRUE(close(std::move(*writing)).ok());
  const uint64_t id = run(backend_->locate(path("unpacked.c")))->second->id;
  EXPECT_EQ(drive_bytes(id), "int");
  EXPECT_EQ(run(link_->metadata(id))->mtime, kMillis);
}

// A folder keeps the write time a client sets on it (as `touch -d` on a folder through a mount
// asks), shows it as all four of its times on the same handle and on the next, and lists with it.
// A time it shows already costs no request; a time other than the write time is dropped, said,
// where it differs from the one the folder will show.
TEST_F(Opening, AFolderKeepsTheWriteTimeSetOnItAndListsWithIt) {
  start();
  mkdir("Projects");
  OpenOptions attributes = writer();
  attributes.directory = true;
  attributes.data = false;
  auto folder = open("Projects", attributes);
  ASSERT_TRUE(folder.ok()) << folder.error().display();
  const DirEntry before = run((*folder)->stat()).value();
  const uint64_t in_2020 = kUnixEpochAsFiletime + 1'600'000'000'000ull * 10'000;
  const uint64_t in_2021 = kUnixEpochAsFiletime + 1'610'000'000'000ull * 10'000;
  const std::string dropped_creation =
      "pelkos-smb: dropped the creation time(s) on the folder Projects: a folder keeps its write time only";
  constexpr uint8_t kOpSetMtime = 37;
  struct Case {
    const char* name;
    FileTimes times;
    uint64_t shown;  // all four times after
    bool asked;      // whether the drive was asked to keep a time
    const char* said;
  } cases[] = {
      {"no time", {}, before.written, false, nullptr},
      {"the times it shows", {before.created, before.accessed, before.written, before.changed}, before.written, false,
       nullptr},
      {"resume updating", {{}, 0xFFFFFFFFFFFFFFFEull, {}, {}}, before.written, false, nullptr},
      {"a new creation time beside the write time it shows", {in_2020, {}, before.written, {}}, before.written, false,
       dropped_creation.c_str()},
      {"a new write time", {{}, {}, in_2020, {}}, in_2020, true, nullptr},
      {"touch -d: the access and write times", {{}, in_2021, in_2021, {}}, in_2021, true, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    pelk::testing::StderrCapture err;
    const uint64_t asked = proxy_->requests(kOpSetMtime);
    auto set = run((*folder)->set_times(c.times));
    ASSERT_TRUE(set.ok()) << set.error().display();
    EXPECT_EQ(proxy_->requests(kOpSetMtime) - asked, c.asked ? 1u : 0u);
    const DirEntry now = run((*folder)->stat()).value();
    EXPECT_EQ(now.created, c.shown);
    EXPECT_EQ(now.accessed, c.shown);
    EXPECT_EQ(now.written, c.shown);
    EXPECT_EQ(now.changed, c.shown);
    EXPECT_EQ(err.count("dropped the"), c.said ? 1u : 0u) << err.text();
    if (c.said) {
      EXPECT_EQ(err.count(c.said), 1u) << err.text();
    }
  }
  ASSERT_TRUE(close(std::move(*folder)).ok());
  auto again = open("Projects", reader());
  ASSERT_TRUE(again.ok());
  EXPECT_EQ(run((*again)->stat())->written, in_2021);
  ASSERT_TRUE(close(std::move(*again)).ok());
  auto root = open("", reader());
  ASSERT_TRUE(root.ok());
  auto listed = run((*root)->list_dir(std::string("Projects")));
  ASSERT_TRUE(listed.ok());
  ASSERT_EQ(listed->size(), 1u);
  EXPECT_EQ((*listed)[0].written, in_2021);
  ASSERT_TRUE(close(std::move(*root)).ok());
}

// The same through a client: smbclient's times set on a folder are read back by a listing of a
// new connection.
TEST_F(Opening, AFolderTimeSetThroughAClientIsThereForTheNextClient) {
  start();
  mkdir("Projects");
  auto set = smbclient("utimes Projects -1 -1 \"20:09:13-12:26:40\" -1");
  EXPECT_EQ(set.status, 0) << set.out;
  auto read = smbclient("ls Projects");
  EXPECT_EQ(read.status, 0) << read.out;
  EXPECT_NE(read.out.find("Sun Sep 13 12:26:40 2020"), std::string::npos) << read.out;
}

// A save of a file that is still landing holds no writer's place: a second writer may open the
// file. One that keeps the content goes on from the landing's bytes and builds on what it lands;
// one that truncates stops the landing and its own bytes are what the drive ends with.
TEST_F(Opening, ASecondWriterWhileASaveStillLandsGoesOnFromIt) {
  start();
  put("report.txt", "first draft");
  const uint64_t id = run(backend_->locate(path("report.txt")))->second->id;
  const std::string second = "second draft";
  auto landing = still_landing("report.txt", id, second);
  ASSERT_TRUE(landing);
  auto keeping = open("report.txt", writer(Disposition::Open));
  ASSERT_TRUE(keeping.ok()) << keeping.error().display();
  proxy_->clear(kOpCommit);
  auto seen = run((*keeping)->read(0, 100));
  ASSERT_TRUE(seen.ok());
  EXPECT_EQ(std::string(seen->begin(), seen->end()), second);
  ASSERT_TRUE(run((*keeping)->write(0, Bytes{'S'})).ok());
  ASSERT_TRUE(close(std::move(*keeping)).ok());
  EXPECT_NE(landing->outcome().get().state, LandingOutcome::StillLanding)
      << "the save closed before the one it builds on";
  EXPECT_EQ(drive_bytes(id), "Second draft");

  auto stopped = still_landing("report.txt", id, "third draft, never kept");
  ASSERT_TRUE(stopped);
  auto truncating = open("report.txt", writer(Disposition::OverwriteIf));
  ASSERT_TRUE(truncating.ok()) << truncating.error().display();
  EXPECT_TRUE(stopped->stopping());
  proxy_->clear(kOpCommit);
  EXPECT_EQ(run((*truncating)->stat())->size, 0u);
  const std::string fresh = "fresh";
  ASSERT_TRUE(run((*truncating)->write(0, Bytes(fresh.begin(), fresh.end()))).ok());
  ASSERT_TRUE(close(std::move(*truncating)).ok());
  EXPECT_EQ(drive_bytes(id), fresh);
  auto root = run(link_->list(0));
  ASSERT_TRUE(root.ok());
  EXPECT_EQ(std::ranges::count_if(*root, [](const Item& i) { return i.name.find("report") != std::string::npos; }), 1)
      << "no copy was kept beside the file";
}

// The same rules over the wire, with the access masks and dispositions a client sends.
TEST_F(Opening, AnImpacketClientMeetsTheOneWriterRuleAndDeleteOnClose) {
  start();
  put("report.docx", "draft");
  auto said = impacket();
  EXPECT_NE(said.find("first-writer 0x00000000"), std::string::npos) << said;
  EXPECT_NE(said.find("second-writer 0xc0000043"), std::string::npos) << said;
  EXPECT_NE(said.find("attribute-open 0x00000000"), std::string::npos) << said;
  EXPECT_NE(said.find("delete-on-close-while-written 0xc0000043"), std::string::npos) << said;
  EXPECT_NE(said.find("doomed-created 0x00000000"), std::string::npos) << said;
  EXPECT_NE(said.find("doomed-after-close 0xc0000034"), std::string::npos) << said;
}

TEST_F(Opening, ANameNotYetCreatedIsReservedByParentAndName) {
  start();
  auto first = backend_->reserve(Key{KeyName{0, "new.txt"}});
  ASSERT_TRUE(first.ok());
  pelk::testing::StderrCapture err;
  EXPECT_EQ(kind_of(open("new.txt", writer(Disposition::Create))), SmbError::Sharing);
  EXPECT_EQ(err.count("pelkos-smb: refused a second writer for Name(0, \"new.txt\")"), 1u) << err.text();
  first->release();
  auto made = open("new.txt", writer(Disposition::Create));
  ASSERT_TRUE(made.ok());
  ASSERT_TRUE(close(std::move(*made)).ok());
}

TEST_F(Opening, OpenIfWithoutWriteCreatesAndOpensWhatTheLookupFinds) {
  start();
  auto made = open("fresh.txt", reader(Disposition::OpenIf));
  ASSERT_TRUE(made.ok());
  auto st = run((*made)->stat());
  ASSERT_TRUE(st.ok());
  EXPECT_EQ(st->name, "fresh.txt");
  EXPECT_EQ(st->size, 0u);
  ASSERT_TRUE(close(std::move(*made)).ok());
}

// What one small put costs the daemon, seen at its socket: smbclient's create, write and close of
// a 4 KiB file is one child look-up, one create when the name is new, and one commit; the item
// the create made and the save's landing are known to the adapter, so nothing is read back.
TEST_F(Opening, ASmallPutAsksTheDaemonOnlyWhatTheAdapterDoesNotKnow) {
  start();
  {
    std::ofstream out(support_.join("small.bin"), std::ios::binary);
    out << std::string(4096, 's');
  }
  // Every request of each operation the proxy has handed on, once the landings have ended.
  auto asked = [&] {
    std::vector<std::shared_ptr<Landing>> all;
    {
      auto map = link_->landings().lock();
      for (const auto& [file, landings] : *map) all.insert(all.end(), landings.begin(), landings.end());
    }
    for (const auto& l : all) (void)run(l->over());
    std::map<int, uint64_t> out;
    for (int op = 0; op < 256; ++op) {
      if (const uint64_t n = proxy_->requests(static_cast<uint8_t>(op)); n > 0) out[op] = n;
    }
    return out;
  };
  // The requests one session of `commands` made.
  auto session = [&](const std::string& commands) {
    const std::map<int, uint64_t> before = asked();
    auto said = smbclient(commands);
    EXPECT_EQ(said.status, 0) << said.out;
    std::map<int, uint64_t> made = asked();
    for (auto& [op, n] : made) n -= before.count(op) ? before.at(op) : 0;
    std::erase_if(made, [](const auto& kv) { return kv.second == 0; });
    return made;
  };
  // One put more in the same session, so that what connecting and the tree cost drops out.
  auto one_more = [&](const std::map<int, uint64_t>& with, const std::map<int, uint64_t>& without) {
    std::map<int, uint64_t> diff = with;
    for (const auto& [op, n] : without) diff[op] -= n;
    std::erase_if(diff, [](const auto& kv) { return kv.second == 0; });
    return diff;
  };
  (void)session("put small.bin warm.bin");  // what only a share's first session asks
  const auto base = session("put small.bin first.bin");
  struct Case {
    const char* what;
    std::string commands;
    std::map<int, uint64_t> want;
  } cases[] = {
      {"a new name", "put small.bin first-again.bin; put small.bin second.bin",
       {{kOpChild, 1}, {kOpCreate, 1}, {kOpCommit, 1}}},
      {"over a file", "put small.bin third.bin; put small.bin first.bin", {{kOpChild, 1}, {kOpCommit, 1}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto with = session(c.commands);
    EXPECT_EQ(one_more(with, base), c.want);
  }
}

}  // namespace
}  // namespace pelk::smb::adapter::testing
