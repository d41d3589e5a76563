// CREATE and CLOSE run on request bytes as clients send them, over trees of a share on a real
// folder whose backend operations the tests fail.
#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "platform/io_error.h"
#include "smb/protocol/messages/create_context.h"
#include "smb/protocol/utf16.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/files_rig.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/le_fields.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/log_capture.h"
#include "smb/server/testing/request_frames.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using testing::u16_at;
using testing::u32_at;
using testing::u64_at;

using testing::BackendOp;
using testing::CreateFields;
using testing::DirectoryBackend;
using testing::DirectoryShare;
using testing::FilesRig;
using testing::HandlerRig;
using testing::LogCapture;
using testing::request;
using testing::ShareShape;

// Desired access bits and dispositions as clients send them.
constexpr uint32_t kReadData = 0x00000001;
constexpr uint32_t kDeleteAccess = 0x00010000;
constexpr uint32_t kGenericAll = 0x10000000;
constexpr uint32_t kGenericWrite = 0x40000000;
constexpr uint32_t kGenericRead = 0x80000000;
constexpr uint32_t kMaximumAllowed = 0x02000000;
constexpr uint32_t kSupersede = 0, kOpen = 1, kCreate = 2, kOpenIf = 3, kOverwrite = 4, kOverwriteIf = 5;
constexpr uint32_t kDirectoryFile = 0x1, kNonDirectoryFile = 0x40, kDeleteOnClose = 0x1000;
constexpr uint32_t kObjectNameInvalid = 0xC0000033;
constexpr uint32_t kObjectNameNotFound = 0xC0000034;
constexpr uint32_t kNotEmpty = 0xC0000101;
constexpr uint32_t kDiskFull = 0xC000007F;
constexpr uint32_t kSharing = 0xC0000043;

TEST(Create, ChecksEachRuleInItsOrder) {
  struct Case {
    const char* name;
    ShareShape shape;
    CreateFields fields;
    uint32_t status;
    uint32_t action = 0;      // CreateAction of a success
    uint32_t attributes = 0;  // FileAttributes of a success
    const char* warn = nullptr;  // the one WARN line, if any
    std::optional<BackendOp> fault = std::nullopt;
  };
  const ShareShape read_only{.writable = false};
  const Case cases[] = {
      {"FILE_OPEN of a file", {}, {.name = "a.txt"}, STATUS_SUCCESS, 1, 0x80},
      {"the share root", {}, {.name = ""}, STATUS_SUCCESS, 1, 0x10},
      {"FILE_CREATE answers FILE_CREATED", {}, {.name = "new.txt", .desired_access = kGenericWrite, .disposition = kCreate},
       STATUS_SUCCESS, 2, 0x80},
      {"FILE_OPEN_IF making a new file answers FILE_OPENED", {},
       {.name = "new.txt", .desired_access = kGenericWrite, .disposition = kOpenIf}, STATUS_SUCCESS, 1, 0x80},
      {"FILE_OPEN of a folder", {}, {.name = "dir"}, STATUS_SUCCESS, 1, 0x10},
      {"FILE_OPEN of a missing file: no such name", {}, {.name = "none.txt"}, kObjectNameNotFound},
      {"disposition 6 is refused before the read-only tree's check", read_only,
       {.name = "a.txt", .desired_access = kDeleteAccess, .disposition = 6}, STATUS_INVALID_PARAMETER},
      {"read-only tree: FILE_OPEN to read", read_only, {.name = "a.txt", .desired_access = kReadData},
       STATUS_SUCCESS, 1, 0x80},
      {"read-only tree: FILE_OPEN_IF to read, refused without a line", read_only,
       {.name = "a.txt", .desired_access = kReadData, .disposition = kOpenIf}, STATUS_ACCESS_DENIED},
      {"read-only tree: FILE_OPEN with DELETE", read_only, {.name = "a.txt", .desired_access = kDeleteAccess},
       STATUS_ACCESS_DENIED, 0, 0, "write open on read-only tree"},
      {"read-only tree: a write open beats the options check", read_only,
       {.name = "a.txt", .desired_access = kGenericWrite, .options = kDirectoryFile | kNonDirectoryFile},
       STATUS_ACCESS_DENIED, 0, 0, "write open on read-only tree"},
      {"options 0x41", {}, {.name = "a.txt", .options = kDirectoryFile | kNonDirectoryFile}, STATUS_INVALID_PARAMETER},
      {"delete-on-close without DELETE", {}, {.name = "a.txt", .desired_access = kReadData, .options = kDeleteOnClose},
       STATUS_ACCESS_DENIED, 0, 0, "CREATE refused: delete-on-close needs DELETE"},
      {"delete-on-close with GENERIC_ALL", {}, {.name = "a.txt", .desired_access = kGenericAll, .options = kDeleteOnClose},
       STATUS_SUCCESS, 1, 0x80},
      {"delete-on-close with MAXIMUM_ALLOWED", {},
       {.name = "a.txt", .desired_access = kMaximumAllowed, .options = kDeleteOnClose}, STATUS_SUCCESS, 1, 0x80},
      {"FILE_OVERWRITE_IF with FILE_READ_DATA only", {},
       {.name = "a.txt", .desired_access = kReadData, .disposition = kOverwriteIf}, STATUS_ACCESS_DENIED, 0, 0,
       "a truncating disposition needs FILE_WRITE_DATA"},
      {"FILE_OVERWRITE with GENERIC_READ", {}, {.name = "a.txt", .desired_access = kGenericRead, .disposition = kOverwrite},
       STATUS_ACCESS_DENIED, 0, 0, "a truncating disposition needs FILE_WRITE_DATA"},
      {"FILE_SUPERSEDE with DELETE only", {}, {.name = "a.txt", .desired_access = kDeleteAccess, .disposition = kSupersede},
       STATUS_ACCESS_DENIED, 0, 0, "a truncating disposition needs FILE_WRITE_DATA"},
      {"FILE_OVERWRITE_IF with GENERIC_WRITE", {},
       {.name = "a.txt", .desired_access = kGenericWrite, .disposition = kOverwriteIf}, STATUS_SUCCESS, 1, 0x80},
      {"a stream without the capability", {}, {.name = "a.txt:extra"}, kObjectNameInvalid},
      {"a stream with the capability", {.streams = true},
       {.name = "a.txt:extra", .desired_access = kGenericWrite, .disposition = kOpenIf}, STATUS_SUCCESS, 1, 0x80},
      {"a name of an odd byte count", {}, {.raw_name = Bytes{'a', 0, 'b'}}, kObjectNameInvalid},
      {"a lone surrogate", {}, {.raw_name = Bytes{0x00, 0xD8, 'a', 0}}, kObjectNameInvalid},
      {"a malformed context chain still opens", {}, {.name = "a.txt", .contexts = Bytes(12, 0xFF)}, STATUS_SUCCESS, 1,
       0x80, "create contexts unparsed"},
      {"the backend refuses the open", {}, {.name = "a.txt"}, kSharing, 0, 0, nullptr, BackendOp::Open},
      {"the new handle's stat fails", {}, {.name = "a.txt"}, kSharing, 0, 0, nullptr, BackendOp::Stat},
      {"the backend may not delete the item", {.by_identity = true},
       {.name = "a.txt", .desired_access = kGenericAll, .options = kDeleteOnClose}, kSharing, 0, 0, nullptr,
       BackendOp::CanUnlinkId},
      {"delete-on-close of a full folder refused at CREATE", {.by_identity = true},
       {.name = "full", .desired_access = kDeleteAccess, .options = kDirectoryFile | kDeleteOnClose}, kNotEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files(c.shape);
    if (c.fault) files.backend->script().fail(*c.fault, SmbError(SmbError::Sharing));
    LogCapture log(LogLevel::Debug);
    auto a = files.create(c.fields);
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_EQ(log.count("WARN"), c.warn ? 1u : 0u);
    if (c.warn) {
      EXPECT_EQ(log.count(c.warn), 1u);
    }
    if (c.status != STATUS_SUCCESS) {
      // A refused CREATE leaves nothing behind.
      EXPECT_EQ(files.opens(), 0u);
      EXPECT_FALSE(files.watched(FileId{1, 1}));
      continue;
    }
    const auto& body = a.response.body;
    ASSERT_EQ(body.size(), 88u);
    EXPECT_EQ(u16_at(body, 0), 89);
    EXPECT_EQ(u32_at(body, 4), c.action);
    EXPECT_EQ(u32_at(body, 56), c.attributes);
    EXPECT_EQ(u32_at(body, 80), 0u);  // no contexts answered
    EXPECT_EQ(u64_at(a.bytes, 128), 1u);
    EXPECT_EQ(u64_at(a.bytes, 136), 1u);
    EXPECT_EQ(files.opens(), 1u);
    // Only folders are watched for namespace changes.
    EXPECT_EQ(files.watched(FileId{1, 1}), c.attributes == 0x10);
  }
}

// An open the backend cannot make for want of a descriptor is said once at WARN, however many
// CREATEs fail so, until one succeeds again; any other failed open stays at DEBUG.
TEST(Create, AnOpenWithNoDescriptorLeftIsSaidOnceAtWarnUntilOneSucceeds) {
  constexpr uint32_t kDeviceDataError = 0xC000009C;
  const std::string line = "CREATE failed: the process has no descriptor left for the open";
  FilesRig files;
  LogCapture log(LogLevel::Debug);
  struct Step {
    std::optional<SmbError> fault;
    uint32_t status;
    size_t lines;  // the WARN lines said so far
  } steps[] = {
      {SmbError::io(IoError::from_errno("open a.txt", EMFILE)), kDeviceDataError, 1},
      {SmbError::io(IoError::from_errno("open a.txt", ENFILE)), kDeviceDataError, 1},
      {SmbError::io(IoError::from_errno("open a.txt", EIO)), kDeviceDataError, 1},
      {std::nullopt, STATUS_SUCCESS, 1},
      {SmbError::io(IoError::from_errno("open a.txt", EMFILE)), kDeviceDataError, 2},
  };
  for (const Step& step : steps) {
    if (step.fault) files.backend->script().fail(BackendOp::Open, *step.fault);
    else files.backend->script().clear(BackendOp::Open);
    EXPECT_EQ(files.create({.name = "a.txt"}).response.status, step.status);
    EXPECT_EQ(log.count(line), step.lines);
    EXPECT_EQ(log.count("WARN"), step.lines);
  }
}

TEST(Create, AStreamRefusalComesAfterTheProbeLine) {
  FilesRig files;
  LogCapture log(LogLevel::Debug);
  EXPECT_EQ(files.create({.name = "a.txt:extra"}).response.status, kObjectNameInvalid);
  EXPECT_EQ(log.count("probe create"), 1u);
  EXPECT_EQ(log.count("stream=extra"), 1u);
}

TEST(Create, AnswersTheStatOfTheOpenedItem) {
  FilesRig files;
  auto a = files.create({.name = "a.txt"});
  ASSERT_EQ(a.response.status, STATUS_SUCCESS);
  EXPECT_EQ(u64_at(a.response.body, 48), 5u);  // EndOfFile
  EXPECT_NE(u64_at(a.response.body, 24), 0u);  // LastWriteTime
  EXPECT_EQ(a.response.body[2], 0);  // no oplock
}

TEST(Create, FileIdsCountPerTreeFromOne) {
  FilesRig files;
  files.add_tree(2, true);
  EXPECT_EQ(files.open({.name = "a.txt"}, 1), (FileId{1, 1}));
  EXPECT_EQ(files.open({.name = "dir"}, 1), (FileId{2, 2}));
  EXPECT_EQ(files.open({.name = "a.txt"}, 2), (FileId{1, 1}));
  // A closed id is not given out again.
  EXPECT_EQ(files.close(FileId{1, 1}).response.status, STATUS_SUCCESS);
  EXPECT_EQ(files.open({.name = "a.txt"}, 1), (FileId{3, 3}));
  EXPECT_EQ(files.opens(1), 2u);
  EXPECT_EQ(files.opens(2), 1u);
}

TEST(Create, RecordsTheOpenAsAsked) {
  struct Case {
    const char* name;
    CreateFields fields;
    uint32_t granted;
    bool writable;
    bool delete_on_close;
  };
  const Case cases[] = {
      {"GENERIC_READ", {.name = "a.txt", .desired_access = kGenericRead}, 0x00120089, false, false},
      {"GENERIC_WRITE and FILE_READ_DATA", {.name = "a.txt", .desired_access = kGenericWrite | kReadData}, 0x00120117,
       true, false},
      {"GENERIC_ALL", {.name = "a.txt", .desired_access = kGenericAll}, 0x001F01FF, true, false},
      {"MAXIMUM_ALLOWED", {.name = "a.txt", .desired_access = kMaximumAllowed}, 0x001F01FF, true, false},
      {"GENERIC_EXECUTE", {.name = "a.txt", .desired_access = 0x20000000}, 0x001200A0, false, false},
      {"bits beyond the file rights dropped", {.name = "a.txt", .desired_access = 0x00E00001}, 0x00000001, false, false},
      {"DELETE with delete-on-close", {.name = "a.txt", .desired_access = kDeleteAccess, .options = kDeleteOnClose},
       0x00010000, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files;
    const FileId id = files.open(c.fields);
    SharedOpen open = files.trees.at(1)->unguarded().opens.read()->at(id);
    const Open& o = open->unguarded();
    EXPECT_EQ(o.granted, c.granted);
    EXPECT_EQ(o.writable, c.writable);
    EXPECT_EQ(o.delete_on_close, c.delete_on_close);
    EXPECT_EQ(o.path.display(), "a.txt");
    EXPECT_EQ(o.file_id, id);
    EXPECT_TRUE(o.handle);
  }
}

// Keeps what the last open asked the backend for.
class RecordingBackend final : public ShareBackend {
 public:
  explicit RecordingBackend(std::shared_ptr<ShareBackend> inner) : inner_(std::move(inner)) {}
  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override {
    asked = options;
    return inner_->open(std::move(path), options);
  }
  SmbTask<void> unlink(SmbPath path) override { return inner_->unlink(std::move(path)); }
  SmbTask<void> rename(SmbPath from, SmbPath to, bool replace) override {
    return inner_->rename(std::move(from), std::move(to), replace);
  }
  uint32_t capabilities() const override { return inner_->capabilities(); }

  std::optional<OpenOptions> asked;

 private:
  std::shared_ptr<ShareBackend> inner_;
};

TEST(Create, AsksTheBackendForWhatTheRequestWants) {
  struct Case {
    const char* name;
    CreateFields fields;
    bool read, write, directory, non_directory, delete_on_close, data;
    Disposition disposition;
  };
  const Case cases[] = {
      {"attributes only", {.name = "a.txt", .desired_access = 0x00000080}, true, false, false, false, false, false,
       Disposition::Open},
      {"FILE_READ_DATA", {.name = "a.txt", .desired_access = kReadData}, true, false, false, false, false, true,
       Disposition::Open},
      {"FILE_WRITE_DATA alone does not read", {.name = "a.txt", .desired_access = 0x00000002, .disposition = kOpenIf},
       false, true, false, false, false, true, Disposition::OpenIf},
      {"FILE_WRITE_ATTRIBUTES: a write without data", {.name = "a.txt", .desired_access = 0x00000100}, false, true,
       false, false, false, false, Disposition::Open},
      {"GENERIC_ALL", {.name = "a.txt", .desired_access = kGenericAll}, true, true, false, false, false, true,
       Disposition::Open},
      {"FILE_SUPERSEDE overwrites", {.name = "a.txt", .desired_access = kGenericWrite, .disposition = kSupersede},
       false, true, false, false, false, true, Disposition::OverwriteIf},
      {"FILE_OVERWRITE", {.name = "a.txt", .desired_access = kGenericWrite, .disposition = kOverwrite}, false, true,
       false, false, false, true, Disposition::Overwrite},
      {"a folder demanded", {.name = "dir", .options = kDirectoryFile}, true, false, true, false, false, true,
       Disposition::Open},
      {"a file demanded, deleted on close",
       {.name = "a.txt", .desired_access = kDeleteAccess, .options = kNonDirectoryFile | kDeleteOnClose}, false, true,
       false, true, true, false, Disposition::Open},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files;
    auto recording = std::make_shared<RecordingBackend>(files.backend);
    files.trees[2] = files.rig.connect_tree(files.rig.first(), files.session_id, 2, recording, true);
    EXPECT_EQ(files.create(c.fields, 2).response.status, STATUS_SUCCESS);
    ASSERT_TRUE(recording->asked);
    const OpenOptions& o = *recording->asked;
    EXPECT_EQ(o.read, c.read);
    EXPECT_EQ(o.write, c.write);
    EXPECT_EQ(o.directory, c.directory);
    EXPECT_EQ(o.non_directory, c.non_directory);
    EXPECT_EQ(o.delete_on_close, c.delete_on_close);
    EXPECT_EQ(o.data, c.data);
    EXPECT_EQ(o.disposition, c.disposition);
  }
}

TEST(Create, AnswersAnAaplServerQueryAt0x98) {
  struct Case {
    const char* name;
    uint32_t command_code;
    bool server_side_copy;
    bool answered;
  };
  const Case cases[] = {
      {"a server query", 1, false, true},
      {"a server query on a share that copies", 1, true, true},
      {"another command code", 2, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files({.server_side_copy = c.server_side_copy});
    const Bytes query = testing::aapl_query(c.command_code, 0x7);
    auto a = files.create({.name = "", .contexts = testing::context_chain("AAPL", query)});
    ASSERT_EQ(a.response.status, STATUS_SUCCESS);
    const uint32_t offset = u32_at(a.response.body, 80);
    const uint32_t length = u32_at(a.response.body, 84);
    if (!c.answered) {
      EXPECT_EQ(offset, 0u);
      EXPECT_EQ(length, 0u);
      EXPECT_EQ(a.response.body.size(), 88u);
      continue;
    }
    ASSERT_EQ(offset, 0x98u);
    ASSERT_EQ(a.bytes.size(), offset + length);
    auto chain = CreateContext::parse_chain(std::span<const uint8_t>(a.bytes).subspan(offset));
    ASSERT_TRUE(chain.ok());
    ASSERT_EQ(chain->size(), 1u);
    const CreateContext& reply = chain->front();
    EXPECT_EQ(reply.name_text(), "AAPL");
    EXPECT_EQ(u64_at(reply.data, 8), 0x7u);                           // the bits answered
    EXPECT_EQ(u64_at(reply.data, 16), c.server_side_copy ? 0x2u : 0u);  // server capabilities
    const Bytes model = utf16le("pelkOS");
    ASSERT_EQ(u32_at(reply.data, 36), model.size());
    EXPECT_TRUE(std::equal(model.begin(), model.end(), reply.data.begin() + 40));
  }
}

TEST(Create, OtherContextsGetNoAnswer) {
  FilesRig files;
  LogCapture log(LogLevel::Debug);
  auto a = files.create({.name = "a.txt", .contexts = testing::context_chain("MxAc", {})});
  ASSERT_EQ(a.response.status, STATUS_SUCCESS);
  EXPECT_EQ(u32_at(a.response.body, 80), 0u);
  EXPECT_EQ(log.count("contexts=MxAc"), 1u);
}

TEST(Create, RefusesStaleIdsAndBadBodies) {
  struct Case {
    const char* name;
    uint64_t session_id;  // 0: the rig's
    uint32_t tree_id;
    Bytes body;
    uint32_t status;
  };
  const Case cases[] = {
      {"an unknown tree", 0, 9, testing::create_body({.name = "a.txt"}), STATUS_NETWORK_NAME_DELETED},
      {"an unknown session", 77, 1, testing::create_body({.name = "a.txt"}), STATUS_USER_SESSION_DELETED},
      {"a short body", 0, 1, Bytes(20, 0), STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files;
    auto a = files.rig.run(request({.command = Command::Create, .message_id = 5,
                                    .session_id = c.session_id ? c.session_id : files.session_id, .tree_id = c.tree_id},
                                   c.body));
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_EQ(files.opens(), 0u);
  }
}

TEST(Close, EndsTheOpenAndReportsWhatWentWrong) {
  struct Case {
    const char* name;
    ShareShape shape;
    CreateFields opened;
    uint16_t flags = 0;
    std::optional<BackendOp> fault = std::nullopt;  // fails with DiskFull after the CREATE
    uint32_t status = STATUS_SUCCESS;
    uint32_t attributes = 0;  // FileAttributes answered (0: none)
    uint64_t end_of_file = 0;
    bool gone = false;  // the item is no longer on the share
    bool committing = false;
    const char* line = nullptr;
  };
  const Case cases[] = {
      {"a file", {}, {.name = "a.txt"}, 0, {}, STATUS_SUCCESS, 0, 0, false, true},
      {"a file with its attributes", {}, {.name = "a.txt"}, 0x1, {}, STATUS_SUCCESS, 0x80, 5, false, true},
      {"a folder with its attributes", {}, {.name = "dir"}, 0x1, {}, STATUS_SUCCESS, 0x10, 0, false, true},
      {"other flag bits are not echoed", {}, {.name = "a.txt"}, 0xFFFE, {}, STATUS_SUCCESS, 0, 0, false, true},
      {"a failed post-query answers zero attributes", {}, {.name = "a.txt"}, 0x1, BackendOp::Stat, STATUS_SUCCESS,
       0, 0, false, true},
      {"a handle without identity lands no save", {.without_identity = true}, {.name = "a.txt"}, 0, {},
       STATUS_SUCCESS, 0, 0, false, false},
      {"delete-on-close by path", {}, {.name = "a.txt", .desired_access = kDeleteAccess, .options = kDeleteOnClose}, 0,
       {}, STATUS_SUCCESS, 0, 0, true, false},
      {"delete-on-close by identity", {.by_identity = true},
       {.name = "a.txt", .desired_access = kDeleteAccess, .options = kDeleteOnClose}, 0, {}, STATUS_SUCCESS, 0, 0,
       true, false},
      {"delete-on-close without identity", {.without_identity = true},
       {.name = "a.txt", .desired_access = kDeleteAccess, .options = kDeleteOnClose}, 0, {}, STATUS_SUCCESS, 0, 0,
       true, false},
      {"a failed unlink is reported over a good close", {},
       {.name = "full", .desired_access = kDeleteAccess, .options = kDirectoryFile | kDeleteOnClose}, 0, {}, kNotEmpty,
       0, 0, false, false, "delete-on-close unlink failed; reporting it"},
      {"a failed unlink is reported over a failed close", {},
       {.name = "full", .desired_access = kDeleteAccess, .options = kDirectoryFile | kDeleteOnClose}, 0,
       BackendOp::Close, kNotEmpty, 0, 0, false, false, "delete-on-close unlink failed; reporting it"},
      {"a failed close is reported over a good unlink", {},
       {.name = "a.txt", .desired_access = kDeleteAccess, .options = kDeleteOnClose}, 0, BackendOp::Close, kDiskFull, 0,
       0, true, false, "close failed; reporting it to the client"},
      {"a failed close of a save", {}, {.name = "a.txt"}, 0, BackendOp::Close, kDiskFull, 0, 0, false, true,
       "close failed; reporting it to the client"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files(c.shape);
    const FileId id = files.open(c.opened);
    if (c.fault) files.backend->script().fail(*c.fault, SmbError(SmbError::DiskFull));
    LogCapture log(LogLevel::Debug);
    auto a = files.close(id, c.flags);
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_EQ(a.committing, c.committing);
    EXPECT_EQ(files.exists(c.opened.name), !c.gone);
    if (c.line) {
      EXPECT_EQ(log.count(c.line), 1u);
    }
    // The open is gone whatever the answer.
    EXPECT_EQ(files.opens(), 0u);
    EXPECT_FALSE(files.watched(id));
    EXPECT_EQ(files.close(id).response.status, STATUS_FILE_CLOSED);
    if (c.status != STATUS_SUCCESS) continue;
    const auto& body = a.response.body;
    ASSERT_EQ(body.size(), 60u);
    EXPECT_EQ(u16_at(body, 0), 60);
    EXPECT_EQ(u16_at(body, 2), c.flags & 0x1);
    EXPECT_EQ(u32_at(body, 56), c.attributes);
    // A folder's size is the file system's own.
    if (c.attributes != 0x10) {
      EXPECT_EQ(u64_at(body, 48), c.end_of_file);
    }
    EXPECT_EQ(u64_at(body, 24) != 0, c.attributes != 0);  // LastWriteTime only with the attributes
  }
}

TEST(Close, RefusesWhatIsNotOpen) {
  struct Case {
    const char* name;
    uint32_t tree_id;
    FileId file;
    Bytes body;
    uint32_t status;
  };
  const Case cases[] = {
      {"an unknown FileId", 1, FileId{9, 9}, {}, STATUS_FILE_CLOSED},
      {"halves that do not match", 1, FileId{1, 2}, {}, STATUS_FILE_CLOSED},
      {"a FileId only another tree has", 1, FileId{2, 2}, {}, STATUS_FILE_CLOSED},
      {"an unknown tree", 9, FileId{1, 1}, {}, STATUS_NETWORK_NAME_DELETED},
      {"a short body", 1, FileId{1, 1}, Bytes(10, 0), STATUS_INVALID_PARAMETER},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files;
    files.add_tree(2, true);
    files.open({.name = "a.txt"});
    files.open({.name = "a.txt"}, 2);
    files.open({.name = "a.txt"}, 2);  // (2, 2) on tree 2
    const Bytes body = c.body.empty() ? testing::close_body(c.file) : c.body;
    auto a = files.rig.run(request({.command = Command::Close, .message_id = 7, .session_id = files.session_id,
                                    .tree_id = c.tree_id},
                                   body));
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_FALSE(a.committing);
    EXPECT_EQ(files.opens(1), 1u);
    EXPECT_EQ(files.opens(2), 2u);
  }
}

TEST(Close, AnswersTheHeldChangeNotifyFirst) {
  FilesRig files;
  const FileId dir = files.open({.name = "dir"});
  auto held = files.rig.run(request({.command = Command::ChangeNotify, .message_id = 50,
                                     .session_id = files.session_id, .tree_id = 1},
                                    testing::change_notify_body(dir.persistent, dir.volatile_)));
  ASSERT_EQ(held.response.status, STATUS_PENDING);
  const uint64_t async_id = *held.response.async_id;
  ASSERT_TRUE(files.watched(dir));

  auto a = files.close(dir);
  EXPECT_EQ(a.response.status, STATUS_SUCCESS);
  auto sent = files.rig.take_sent();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(testing::status_of(sent[0]), STATUS_NOTIFY_CLEANUP);
  const Smb2Header h = testing::header_of(sent[0]);
  EXPECT_EQ(h.message_id, 50u);
  ASSERT_TRUE(std::holds_alternative<AsyncForm>(h.form));
  EXPECT_EQ(std::get<AsyncForm>(h.form).async_id, async_id);
  EXPECT_FALSE(files.watched(dir));
}

}  // namespace
}  // namespace pelk::smb
