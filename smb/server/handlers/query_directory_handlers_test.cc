// QUERY_DIRECTORY run on request bytes as clients send them: which queries list, which continue a
// listing, how pages are cut and chained, and what answers an exhausted or refused one. Most cases
// list an in-memory folder whose listings the test counts; the patterns go to a real folder too.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"
#include "smb/server/handlers/dir_entry_encoders.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/le_fields.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using testing::u32_at;
using testing::u64_at;

using testing::HandlerRig;
using testing::request;

constexpr uint32_t kTreeId = 3;
constexpr uint8_t kRestart = 0x01, kSingle = 0x02, kIndex = 0x04, kReopenFlag = 0x10;
constexpr uint32_t kWholeBuffer = 64 * 1024;


// What the in-memory folder lists, and what it was asked.
struct Folder {
  std::vector<DirEntry> entries;
  std::vector<std::optional<std::string>> asked;  // the pattern of every listing, in order
  std::optional<SmbError> fail;                   // the next listings fail so
};

class FolderHandle final : public Handle {
 public:
  explicit FolderHandle(std::shared_ptr<Folder> folder) : folder_(std::move(folder)) {}
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override {
    folder_->asked.push_back(pattern);
    if (folder_->fail) co_return Err(*folder_->fail);
    co_return folder_->entries;
  }
  SmbTask<Bytes> read(uint64_t, uint32_t) override { co_return Err(SmbError(SmbError::IsDirectory)); }
  SmbTask<uint32_t> write(uint64_t, std::span<const uint8_t>) override { co_return Err(SmbError(SmbError::IsDirectory)); }
  SmbTask<void> flush() override { co_return SmbResult<void>{}; }
  SmbTask<DirEntry> stat() override { co_return DirEntry{.name = "folder", .is_dir = true}; }
  SmbTask<void> set_times(FileTimes) override { co_return SmbResult<void>{}; }
  SmbTask<void> truncate(uint64_t) override { co_return Err(SmbError(SmbError::IsDirectory)); }

 protected:
  SmbTask<void> on_close() override { co_return SmbResult<void>{}; }

 private:
  std::shared_ptr<Folder> folder_;
};

std::vector<DirEntry> named(std::initializer_list<const char*> names) {
  std::vector<DirEntry> out;
  uint64_t id = 1;
  for (const char* n : names) out.push_back(DirEntry{.name = n, .file_id = id++});
  return out;
}

struct Query {
  FileId file;
  uint8_t information_class = kFileNamesInformation;
  uint8_t flags = 0;
  std::string pattern = "*";
  uint32_t output_buffer_length = kWholeBuffer;
  uint32_t file_index = 0;
};

Bytes query_body(const Query& q) {
  const Bytes name = utf16le(q.pattern);
  Bytes b;
  Writer w(b);
  w.u16(33);
  w.u8(q.information_class);
  w.u8(q.flags);
  w.u32(q.file_index);
  q.file.write(w);
  w.u16(kHeaderSize + 32);
  w.u16(static_cast<uint16_t>(name.size()));
  w.u32(q.output_buffer_length);
  w.bytes(name);
  if (name.empty()) w.u8(0);  // the buffer's one byte
  return b;
}

// Where each class's entry puts the name, as clients read it.
size_t name_offset(uint8_t information_class) {
  switch (information_class) {
    case kFileNamesInformation: return 12;
    case kFileFullDirectoryInformation: return 68;
    case kFileBothDirectoryInformation: return 94;
    case kFileIdBothDirectoryInformation: return 104;
    case kFileIdFullDirectoryInformation: return 80;
    default: return 64;
  }
}

struct Page {
  uint32_t status = 0;
  std::vector<std::string> names;
  size_t buffer_length = 0;
  size_t body_length = 0;
};

// The names of a page's entries, walking NextEntryOffset as a client does; every entry must start
// 8-aligned and span its padded length, the last one padded too.
Page read_page(const HandlerRig::Answer& a, uint8_t information_class) {
  Page p{.status = a.response.status, .body_length = a.response.body.size()};
  if (a.response.status != STATUS_SUCCESS) return p;
  const Bytes& body = a.response.body;
  EXPECT_EQ(u32_at(body, 0) & 0xFFFF, 9u);
  EXPECT_EQ(u32_at(body, 0) >> 16, 72u);
  p.buffer_length = u32_at(body, 4);
  EXPECT_EQ(p.buffer_length, body.size() - 8);
  std::span<const uint8_t> buf(body.data() + 8, body.size() - 8);
  const size_t name_at = name_offset(information_class);
  const size_t length_at = information_class == kFileNamesInformation ? 8 : 60;
  size_t at = 0;
  while (true) {
    const uint32_t next = u32_at(buf, at);
    const uint32_t name_length = u32_at(buf, at + length_at);
    auto name = buf.subspan(at + name_at, name_length);
    p.names.push_back(utf16le_to_string(name));
    const size_t padded = (name_at + name_length + 7) & ~size_t{7};
    if (next == 0) {
      EXPECT_EQ(at + padded, buf.size()) << "the last entry is padded to 8 and ends the buffer";
      break;
    }
    EXPECT_EQ(next, padded) << "entry " << p.names.back();
    at += next;
  }
  return p;
}

// A session of bench with a tree holding a file open and folder opens over in-memory folders.
class QueryDirectoryTest : public ::testing::Test {
 protected:
  QueryDirectoryTest() {
    sid_ = rig_.log_on(0x0311);
    SharedSession session = rig_.first().conn->sessions.read()->at(sid_);
    tree_ = make_tree(kTreeId, nullptr, true);
    session->unguarded().trees.write()->emplace(kTreeId, tree_);
  }

  FileId add_open(std::shared_ptr<Folder> folder, bool is_directory = true) {
    Open open;
    open.file_id = tree_->unguarded().take_file_id();
    open.is_directory = is_directory;
    if (folder) open.handle = std::make_unique<FolderHandle>(std::move(folder));
    const FileId id = open.file_id;
    tree_->unguarded().opens.write()->emplace(id, make_open(std::move(open)));
    return id;
  }

  HandlerRig::Answer send(const Query& q, std::optional<uint64_t> sid = {}) {
    return rig_.run(request({.command = Command::QueryDirectory, .message_id = ++mid_, .session_id = sid.value_or(sid_),
                             .tree_id = kTreeId},
                            query_body(q)));
  }
  Page page(const Query& q) { return read_page(send(q), q.information_class); }

  HandlerRig rig_;
  uint64_t sid_ = 0;
  uint64_t mid_ = 10;
  SharedTree tree_;
};

TEST_F(QueryDirectoryTest, RefusesInTheOrderOfItsChecks) {
  auto listed = std::make_shared<Folder>(Folder{.entries = named({"a"})});
  const FileId folder = add_open(listed);
  const FileId file = add_open(std::make_shared<Folder>(), false);
  const FileId handle_gone = add_open(nullptr);
  const FileId failing = add_open(std::make_shared<Folder>(Folder{.fail = SmbError(SmbError::AccessDenied)}));
  struct Case {
    const char* name;
    Bytes body;
    std::optional<uint64_t> sid;
    uint32_t status;
  };
  Bytes truncated = query_body({.file = folder, .pattern = "abc"});
  truncated.pop_back();
  const Case cases[] = {
      {"a body shorter than its pattern", truncated, {}, STATUS_INVALID_PARAMETER},
      {"a class without a layout, before any lookup", query_body({.file = folder, .information_class = 5}), 999,
       STATUS_INVALID_INFO_CLASS},
      {"an unknown session", query_body({.file = folder}), 999, STATUS_USER_SESSION_DELETED},
      {"an unknown FileId", query_body({.file = FileId{99, 99}}), {}, STATUS_FILE_CLOSED},
      {"a file open", query_body({.file = file}), {}, STATUS_INVALID_PARAMETER},
      {"a folder open whose handle is gone", query_body({.file = handle_gone}), {}, STATUS_FILE_CLOSED},
      {"a listing the backend refuses", query_body({.file = failing}), {}, STATUS_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    auto a = rig_.run(request({.command = Command::QueryDirectory, .message_id = ++mid_,
                               .session_id = c.sid.value_or(sid_), .tree_id = kTreeId},
                              c.body));
    EXPECT_EQ(a.response.status, c.status) << c.name;
  }
  EXPECT_TRUE(listed->asked.empty()) << "no refused query listed";
}

TEST_F(QueryDirectoryTest, ListsOncePerRestartAndPassesOnlyARealPattern) {
  auto folder = std::make_shared<Folder>(Folder{.entries = named({"a1", "b1", "a2"})});
  const FileId dir = add_open(folder);

  // "*" is no pattern; a later query's other pattern continues the first listing.
  EXPECT_EQ(page({.file = dir, .flags = kSingle}).names, std::vector<std::string>{"a1"});
  EXPECT_EQ(page({.file = dir, .pattern = "b*"}).names, (std::vector<std::string>{"b1", "a2"}));
  EXPECT_EQ(page({.file = dir, .pattern = "b*"}).status, STATUS_NO_MORE_FILES);

  // After the end, a restart and a reopen each list again from the first entry, with their own
  // pattern; what the folder gained since shows up.
  folder->entries.push_back(DirEntry{.name = "c1"});
  EXPECT_EQ(page({.file = dir, .flags = kRestart, .pattern = "a*"}).names, (std::vector<std::string>{"a1", "b1", "a2", "c1"}));
  EXPECT_EQ(page({.file = dir}).status, STATUS_NO_MORE_FILES);
  EXPECT_EQ(page({.file = dir, .flags = kReopenFlag, .pattern = ""}).names.size(), 4u);
  EXPECT_EQ(folder->asked, (std::vector<std::optional<std::string>>{std::nullopt, "a*", std::nullopt}));
}

TEST_F(QueryDirectoryTest, AFailedRelistingKeepsTheCursorItHad) {
  auto folder = std::make_shared<Folder>(Folder{.entries = named({"a", "b", "c"})});
  const FileId dir = add_open(folder);
  EXPECT_EQ(page({.file = dir, .flags = kSingle}).names, std::vector<std::string>{"a"});
  folder->fail = SmbError(SmbError::Offline);
  EXPECT_EQ(page({.file = dir, .flags = kRestart}).status, SmbError(SmbError::Offline).to_nt_status());
  EXPECT_EQ(page({.file = dir}).names, (std::vector<std::string>{"b", "c"}));
}

TEST_F(QueryDirectoryTest, EmptyFolderAnswersNoMoreFilesAtOnce) {
  const FileId dir = add_open(std::make_shared<Folder>());
  auto a = send({.file = dir});
  EXPECT_EQ(a.response.status, STATUS_NO_MORE_FILES);
  EXPECT_EQ(a.response.body.size(), 9u) << "the error body";
}

TEST_F(QueryDirectoryTest, PagesHoldWhatFitsTheClientsBuffer) {
  // Class 1 entries of one-letter names are 66 bytes, 72 padded.
  auto folder = std::make_shared<Folder>(Folder{.entries = named({"a", "b", "c", "d", "e"})});
  struct Step {
    uint8_t flags;
    uint32_t output_buffer_length;
    uint32_t file_index;
    uint32_t status;
    std::vector<std::string> names;
  };
  const Step steps[] = {
      {0, 144, 0, STATUS_SUCCESS, {"a", "b"}},
      {0, 143, 0, STATUS_SUCCESS, {"c"}},
      {kIndex, 72, 1, STATUS_SUCCESS, {"d"}},                          // the index positions nothing
      {0, 71, 0, STATUS_INFO_LENGTH_MISMATCH, {}},                     // too small for "e": it stays next
      {0, 0, 0, STATUS_INFO_LENGTH_MISMATCH, {}},
      {kSingle, kWholeBuffer, 0, STATUS_SUCCESS, {"e"}},
      {0, kWholeBuffer, 0, STATUS_NO_MORE_FILES, {}},
  };
  const FileId dir = add_open(folder);
  for (const Step& s : steps) {
    SCOPED_TRACE(s.output_buffer_length);
    Page p = page({.file = dir, .information_class = kFileDirectoryInformation, .flags = s.flags,
                   .output_buffer_length = s.output_buffer_length, .file_index = s.file_index});
    EXPECT_EQ(p.status, s.status);
    EXPECT_EQ(p.names, s.names);
    if (p.status == STATUS_SUCCESS) {
      EXPECT_LE(p.buffer_length, s.output_buffer_length);
    }
  }
  EXPECT_EQ(folder->asked.size(), 1u);
}

TEST_F(QueryDirectoryTest, ALargeListingAskedWithAHugeBufferComesInPagesOfMaxRead) {
  constexpr size_t kEntries = 20'000;
  const uint32_t max_read = rig_.first().conn->max_read.load();
  auto folder = std::make_shared<Folder>();
  for (size_t i = 0; i < kEntries; ++i) {
    folder->entries.push_back(DirEntry{.name = fmt::format("file-{:05}-with-a-longer-name", i), .file_id = i + 1});
  }
  const FileId dir = add_open(folder);
  std::vector<std::string> seen;
  size_t pages = 0;
  for (uint8_t flags = kRestart;; flags = 0) {
    Page p = page({.file = dir, .information_class = kFileIdBothDirectoryInformation, .flags = flags,
                   .output_buffer_length = 8 * 1024 * 1024});
    if (p.status == STATUS_NO_MORE_FILES) break;
    ASSERT_EQ(p.status, STATUS_SUCCESS);
    ASSERT_LE(p.buffer_length, max_read);
    ++pages;
    seen.insert(seen.end(), p.names.begin(), p.names.end());
  }
  EXPECT_GT(pages, 2u);
  ASSERT_EQ(seen.size(), kEntries);
  for (size_t i = 0; i < kEntries; i += 997) EXPECT_EQ(seen[i], folder->entries[i].name);
  EXPECT_EQ(seen.back(), folder->entries.back().name);
  EXPECT_EQ(folder->asked.size(), 1u) << "later pages come from the cursor";
}

TEST_F(QueryDirectoryTest, AConnectionWithASmallerMaxReadCutsSmallerPages) {
  rig_.first().conn->max_read.store(1000);
  auto folder = std::make_shared<Folder>();
  for (int i = 0; i < 40; ++i) folder->entries.push_back(DirEntry{.name = fmt::format("n{:02}", i)});
  const FileId dir = add_open(folder);
  Page p = page({.file = dir, .information_class = kFileIdFullDirectoryInformation, .output_buffer_length = 8 * 1024 * 1024});
  ASSERT_EQ(p.status, STATUS_SUCCESS);
  EXPECT_LE(p.buffer_length, 1000u);
  EXPECT_EQ(p.names.size(), 1000u / 88);  // 80 bytes before a 6-byte name, padded to 88
}

// Patterns reach a real folder's own matching.
TEST(QueryDirectoryOnAFolder, TheBackendMatchesThePatternOfTheListing) {
  pelk::testing::TempDir folder{"smb-listing"};
  for (const char* n : {"share/apple", "share/avocado", "share/banana"}) folder.write(n, "x");
  std::filesystem::create_directories(folder.join("share/attic"));
  HandlerRig rig;
  const uint64_t sid = rig.log_on(0x0311);
  rig.connect_tree(rig.first(), sid, 1, testing::DirectoryBackend::make({.root = folder.join("share")}).value(), true);
  uint64_t mid = 100;
  auto run = [&](Command command, Bytes body) {
    return rig.run(request({.command = command, .message_id = ++mid, .session_id = sid, .tree_id = 1}, std::move(body)));
  };
  auto created = run(Command::Create, testing::create_body({.name = "", .options = 0x1}));
  ASSERT_EQ(created.response.status, STATUS_SUCCESS);
  const FileId root{u64_at(created.response.body, 64), u64_at(created.response.body, 72)};
  auto names = [&](uint8_t flags, std::string pattern) {
    auto a = run(Command::QueryDirectory, query_body({.file = root, .information_class = kFileBothDirectoryInformation,
                                                      .flags = flags, .pattern = std::move(pattern)}));
    Page p = read_page(a, kFileBothDirectoryInformation);
    std::sort(p.names.begin(), p.names.end());
    return p.names;
  };
  EXPECT_EQ(names(0, "a*"), (std::vector<std::string>{"apple", "attic", "avocado"}));
  EXPECT_EQ(names(kRestart, "*"), (std::vector<std::string>{".", "..", "apple", "attic", "avocado", "banana"}));
  EXPECT_EQ(names(kRestart, "B*"), std::vector<std::string>{"banana"});
}

}  // namespace
}  // namespace pelk::smb
