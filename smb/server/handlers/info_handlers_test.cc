// QUERY_INFO and SET_INFO run on request bytes as clients send them, over opens CREATE made on a
// share over a real folder: which classes are answered and with what, what each change needs, and
// what the folder holds afterwards.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "smb/protocol/utf16.h"
#include "smb/protocol/writer.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/query_info.h"
#include "smb/server/handlers/set_info.h"
#include "smb/server/handlers/testing/files_rig.h"
#include "smb/server/testing/forwarding_backend.h"
#include "smb/server/testing/log_capture.h"

namespace pelk::smb {
namespace {

using testing::BackendOp;
using testing::CreateFields;
using testing::FilesRig;
using testing::ForwardingBackend;
using testing::ForwardingHandle;
using testing::LogCapture;
using testing::u32_at;
using testing::u64_at;

// Values of the request's info type byte. The class byte has a meaning only together with it.
constexpr uint8_t kFile = 1, kFileSystem = 2, kSecurity = 3, kQuota = 4;
// Classes by number.
constexpr uint8_t kBasic = 4, kStandard = 5, kInternal = 6, kName = 9, kRename = 10, kDisposition = 13,
                  kAll = 18, kAllocation = 19, kEndOfFile = 20, kStream = 22;
// File-system classes are numbered separately from the file classes: 5 is kStandard under kFile
// and kFsAttribute under kFileSystem.
constexpr uint8_t kFsVolume = 1, kFsSize = 3, kFsAttribute = 5, kFsFullSize = 7;

// Access bits asked for at CREATE. A refused SET_INFO logs the missing one in hex, which is why
// the cases below look for "needs=0x2", "needs=0x100" and "needs=0x10000".
constexpr uint32_t kReadAttributes = 0x00000080;
constexpr uint32_t kWriteData = 0x00000002;
constexpr uint32_t kWriteAttributes = 0x00000100;
constexpr uint32_t kDeleteAccess = 0x00010000;
// Includes all four bits above, so an open with it passes every access check of SET_INFO and a
// refusal must have another reason.
constexpr uint32_t kAllAccess = 0x001F01FF;
constexpr uint32_t kDirectoryFile = 0x1;
constexpr uint32_t kNameCollision = 0xC0000035;
// Used where a request should name no open. A new rig answers it with STATUS_FILE_CLOSED once it
// looks the id up.
constexpr FileId kMissing{99, 99};

// The fixed part is 40 bytes, but the protocol has StructureSize say 41, counting one byte of the
// variable part even when, as here, there is none.
Bytes query_info_body(uint8_t info_type, uint8_t info_class, uint32_t output_length, const FileId& file) {
  Bytes b;
  Writer w(b);
  w.u16(41);
  w.u8(info_type);
  w.u8(info_class);
  w.u32(output_length);
  w.u16(0);  // input buffer offset
  w.u16(0);
  w.u32(0);  // input buffer length
  w.u32(0);  // additional information
  w.u32(0);  // flags
  file.write(w);
  return b;
}

// The fixed part is 32 bytes and StructureSize counts one more, as the protocol demands. The
// buffer follows directly.
Bytes set_info_body(uint8_t info_type, uint8_t info_class, const FileId& file, const Bytes& buffer) {
  Bytes b;
  Writer w(b);
  w.u16(33);
  w.u8(info_type);
  w.u8(info_class);
  w.u32(static_cast<uint32_t>(buffer.size()));
  // Buffer offsets count from the start of the SMB2 header, not of the body. A field added before
  // the buffer would have to raise the 32.
  w.u16(kHeaderSize + 32);
  w.u16(0);
  w.u32(0);  // additional information
  file.write(w);
  w.bytes(buffer);
  return b;
}

// FileBasicInformation with these four times and FileAttributes 0, cut to `size` bytes.
Bytes basic_buffer(uint64_t created, uint64_t accessed, uint64_t written, uint64_t changed, size_t size = 40) {
  Bytes b;
  Writer w(b);
  w.u64(created);
  w.u64(accessed);
  w.u64(written);
  w.u64(changed);
  // Covers FileAttributes and the four reserved bytes in one go.
  w.u64(0);
  // Cutting to 36 bytes drops just the reserved word, while 35 also cuts into FileAttributes. That
  // is the boundary the length cases test.
  b.resize(size);
  return b;
}

// FileRenameInformation naming `units` (raw UTF-16LE bytes) with `declared` as its FileNameLength.
Bytes rename_buffer_raw(const Bytes& units, bool replace, std::optional<uint32_t> declared = {}) {
  Bytes b;
  Writer w(b);
  // The flag and 7 reserved bytes, 8 of root directory and 4 of length put the name at 20, so a
  // buffer of 19 bytes cannot hold even the fixed part.
  w.u8(replace ? 1 : 0);
  w.zeros(7);
  w.u64(0);  // RootDirectory
  // A declared length that differs from the real one makes a malformed request: "b.txt" is 10
  // bytes, and declaring 12 runs past the end.
  w.u32(declared.value_or(static_cast<uint32_t>(units.size())));
  w.bytes(units);
  return b;
}
Bytes rename_buffer(std::string_view to, bool replace = false) { return rename_buffer_raw(utf16le(to), replace); }

Bytes u64_buffer(uint64_t v) {
  Bytes b;
  Writer(b).u64(v);
  return b;
}

// The buffer of a successful QUERY_INFO response.
Bytes answered(const testing::HandlerRig::Answer& a) {
  // EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that returns a
  // value. A failed request is reported here and the caller carries on with whatever is returned.
  EXPECT_EQ(a.response.status, STATUS_SUCCESS);
  const Bytes& body = a.response.body;
  // Keeps the reads below and the copy from 8 onwards inside the body; a shorter one gives an
  // empty buffer.
  if (body.size() < 8) return {};
  EXPECT_EQ(body[0], 9);
  // The output buffer's offset counts from the SMB2 header: 64 bytes of header and 8 of fixed
  // response fields.
  EXPECT_EQ(body[2], 72);
  return Bytes(body.begin() + 8, body.end());
}

// A backend whose free-space figures, item ids and delete refusals a test chooses, otherwise the
// real folder's.
struct Shape {
  // Two layers for three cases: outer empty asks the real folder, inner empty is a backend that
  // has no figures to give, and a value is reported as it stands.
  std::optional<std::optional<FreeSpace>> free_space;  // none: the folder's
  // Makes a successful stat report id 0, the case in which the server has to find an index number
  // elsewhere.
  bool zero_file_ids = false;
  std::optional<SmbError> refuse_delete;
  std::optional<SmbError> refuse_rename;
};

// Stands in front of an open handle of the real folder. The calls it overrides apply the test's
// Shape first and then fall through to the inner handle, so whatever the Shape leaves unset
// behaves as it would without the wrapper.
class ShapedHandle final : public ForwardingHandle {
 public:
  ShapedHandle(std::unique_ptr<Handle> inner, Shape shape) : ForwardingHandle(std::move(inner)), shape_(shape) {}
  SmbTask<DirEntry> stat() override {
    auto e = co_await inner_->stat();
    // A failed stat passes through untouched, so failures scripted on the inner backend still
    // reach the server.
    if (e.ok() && shape_.zero_file_ids) e->file_id = 0;
    co_return e;
  }
  SmbResult<void> may_delete() const override {
    // Answers before the inner handle is asked, so the refusal does not depend on the file's real
    // state.
    if (shape_.refuse_delete) return Err(*shape_.refuse_delete);
    return inner_->may_delete();
  }
  SmbResult<void> may_rename(const SmbPath& target) const override {
    if (shape_.refuse_rename) return Err(*shape_.refuse_rename);
    return inner_->may_rename(target);
  }

 private:
  Shape shape_;
};

// Hands out ShapedHandles over what the inner backend opens and can replace its free-space
// figures. Each handle gets its own copy of the Shape, so a test fixes the behaviour before it
// opens anything.
class ShapedBackend final : public ForwardingBackend {
 public:
  ShapedBackend(std::shared_ptr<ShareBackend> inner, Shape shape) : ForwardingBackend(std::move(inner)), shape_(shape) {}
  SmbTask<std::unique_ptr<Handle>> open(SmbPath path, OpenOptions options) override {
    auto h = co_await inner_->open(std::move(path), options);
    // A failed open has no handle to wrap, so its error is passed on as it is.
    if (!h.ok()) co_return std::move(h).failure();
    co_return std::unique_ptr<Handle>(std::make_unique<ShapedHandle>(std::move(*h), shape_));
  }
  asio::awaitable<std::optional<FreeSpace>> free_space() override {
    // Tests just the outer optional. The inner one is returned even when empty, which tells the
    // server that there are no figures.
    if (shape_.free_space) co_return *shape_.free_space;
    co_return co_await inner_->free_space();
  }

 private:
  Shape shape_;
};

// Tests that need a Shape must pass this id to open, send and close, or the request goes to the
// rig's default tree and misses the wrapper.
constexpr uint32_t kShapedTree = 2;

// A FilesRig whose tree 2 is on the same folder through a ShapedBackend.
struct ShapedRig {
  explicit ShapedRig(Shape shape, testing::ShareShape share = {}) : files(share) {
    // Wraps the rig's own backend instead of a new one, so failures scripted through files.backend
    // also take effect on this tree.
    files.rig.connect_tree(files.rig.first(), files.session_id, kShapedTree,
                           std::make_shared<ShapedBackend>(files.backend, shape), true);
  }
  FilesRig files;
};

// Reads from the disk, past the server. A missing file gives an empty string just like an empty
// one, so tests that care also check exists().
std::string contents(const FilesRig& files, std::string_view name) {
  std::ifstream in(files.folder_.join("share/" + std::string(name)));
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Pins down both status and size. Info types 0 and 5 are refused even with an unknown FileId, so
// the type is checked before the lookup; quota is a known type, so there the unknown FileId is
// reported first. The limits are exact: 110 bytes hold the combined class of "a.txt" and 109 do
// not, and the answer is then refused whole, not cut short.
TEST(QueryInfo, AnswersEachClassOrItsStatus) {
  enum class Target { AFile, AFolder, Missing };
  struct Case {
    const char* name;
    uint8_t type;
    uint8_t info_class;
    uint32_t output_length;
    Target target;
    uint32_t status;
    size_t size = 0;  // of a success's buffer
  };
  // FileAllInformation of "a.txt": 100 bytes and its 10-byte name.
  const Case cases[] = {
      {"info type 0, before any lookup", 0, kBasic, 4096, Target::Missing, STATUS_INVALID_INFO_CLASS},
      {"info type 5, before any lookup", 5, kBasic, 4096, Target::Missing, STATUS_INVALID_INFO_CLASS},
      {"an unknown FileId", kFile, kBasic, 4096, Target::Missing, STATUS_FILE_CLOSED},
      {"basic", kFile, kBasic, 40, Target::AFile, STATUS_SUCCESS, 40},
      {"standard", kFile, kStandard, 24, Target::AFile, STATUS_SUCCESS, 24},
      {"all, fitting exactly", kFile, kAll, 110, Target::AFile, STATUS_SUCCESS, 110},
      {"all, one byte short", kFile, kAll, 109, Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"name", kFile, kName, 4096, Target::AFile, STATUS_SUCCESS, 14},
      {"network open", kFile, 34, 4096, Target::AFile, STATUS_SUCCESS, 56},
      {"position", kFile, 14, 4096, Target::AFile, STATUS_SUCCESS, 8},
      {"full EA: there are none", kFile, 15, 4096, Target::AFile, STATUS_NO_EAS_ON_FILE},
      {"an unknown file class (21)", kFile, 21, 4096, Target::AFile, STATUS_INVALID_INFO_CLASS},
      {"streams of a folder: none", kFile, kStream, 4096, Target::AFolder, STATUS_SUCCESS, 0},
      {"fs volume", kFileSystem, kFsVolume, 4096, Target::AFile, STATUS_SUCCESS, 38},
      {"fs attribute", kFileSystem, kFsAttribute, 20, Target::AFolder, STATUS_SUCCESS, 20},
      {"fs device", kFileSystem, 4, 4096, Target::AFile, STATUS_SUCCESS, 8},
      {"fs full size", kFileSystem, kFsFullSize, 4096, Target::AFile, STATUS_SUCCESS, 32},
      {"fs control (6) is not served", kFileSystem, 6, 4096, Target::AFile, STATUS_INVALID_INFO_CLASS},
      {"fs object id (8) is not served", kFileSystem, 8, 4096, Target::AFile, STATUS_INVALID_INFO_CLASS},
      {"fs sector size (11) is not served", kFileSystem, 11, 4096, Target::AFile, STATUS_INVALID_INFO_CLASS},
      {"security", kSecurity, 0, 4096, Target::AFolder, STATUS_SUCCESS, 60},
      {"security, one byte short", kSecurity, 0, 59, Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"quota of an open", kQuota, 0, 4096, Target::AFile, STATUS_NOT_SUPPORTED},
      {"quota of an unknown FileId", kQuota, 0, 4096, Target::Missing, STATUS_FILE_CLOSED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder and session for each case, so no open or change carries over to the next.
    FilesRig files;
    // Stays as it is for Target::Missing, where nothing is opened at all.
    FileId target = kMissing;
    if (c.target == Target::AFile) target = files.open({.name = "a.txt"});
    if (c.target == Target::AFolder) target = files.open({.name = "dir"});
    auto a = files.send(Command::QueryInfo, query_info_body(c.type, c.info_class, c.output_length, target));
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS) {
      EXPECT_EQ(answered(a).size(), c.size);
      // The length field in the response must agree with the bytes that really follow it.
      EXPECT_EQ(u32_at(a.response.body, 4), c.size);  // OutputBufferLength
    } else {
      EXPECT_EQ(a.response.body.size(), 9u) << "the error body, none of the information";
    }
  }
}

// Compares answers with the folder itself: the size and inode from the system's own stat, and the
// access the open was granted.
TEST(QueryInfo, AnswersWhatTheBackendSaysOfTheOpenItem) {
  FilesRig files({.streams = true});
  const FileId file = files.open({.name = "a.txt"});

  const Bytes all = answered(files.send(Command::QueryInfo, query_info_body(kFile, kAll, 4096, file)));
  struct ::stat st{};
  // Fatal on failure, since the inode compared below would otherwise be the zero left by the
  // initialisation.
  ASSERT_EQ(::stat(files.folder_.join("share/a.txt").c_str(), &st), 0);
  EXPECT_EQ(u64_at(all, 48), 5u);                     // EndOfFile
  EXPECT_EQ(u64_at(all, 64), uint64_t(st.st_ino));    // IndexNumber: the backend's id
  EXPECT_EQ(u32_at(all, 76), testing::kReadAccess);   // AccessFlags: what the open was granted
  EXPECT_EQ(Bytes(all.begin() + 100, all.end()), utf16le("a.txt"));

  // The file has no named streams, so the list is one entry: its size at 8 and its name from 24 to
  // the end.
  const Bytes streams = answered(files.send(Command::QueryInfo, query_info_body(kFile, kStream, 4096, file)));
  EXPECT_EQ(u64_at(streams, 8), 5u);
  EXPECT_EQ(Bytes(streams.begin() + 24, streams.end()), utf16le("::$DATA"));

  // The flag describes the share, not the file: it is set although "a.txt" has no named stream. On
  // a plain share the same query lacks 0x00040000.
  const Bytes attributes = answered(files.send(Command::QueryInfo, query_info_body(kFileSystem, kFsAttribute, 20, file)));
  EXPECT_EQ(u32_at(attributes, 0), 0x00C4001Fu) << "a share with named streams says so";
  FilesRig plain;
  const Bytes plain_attributes = answered(
      plain.send(Command::QueryInfo, query_info_body(kFileSystem, kFsAttribute, 20, plain.open({.name = "a.txt"}))));
  EXPECT_EQ(u32_at(plain_attributes, 0), 0x00C0001Fu);
}

// Bytes are turned into whole units of 4096, rounded down: 10000 / 4096 gives 2 and 5000 / 4096
// gives 1. Without figures the server answers fixed ones, 2^40 units in total and half of them
// free.
TEST(QueryInfo, SizesCountUnitsOfTheBackendsFiguresOrFixedOnes) {
  struct Case {
    const char* name;
    std::optional<FreeSpace> figures;
    uint64_t total, available;
  };
  const Case cases[] = {
      {"10000 bytes, 5000 free", FreeSpace{10000, 5000}, 2, 1},
      {"no figures", std::nullopt, uint64_t{1} << 40, uint64_t{1} << 39},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An empty c.figures still fills the outer optional, so the backend says it has no figures; it
    // does not fall back to the real folder's.
    ShapedRig shaped({.free_space = c.figures});
    const FileId file = shaped.files.open({.name = "a.txt"}, kShapedTree);
    const Bytes size = answered(shaped.files.send(Command::QueryInfo, query_info_body(kFileSystem, kFsSize, 24, file),
                                                  kShapedTree));
    ASSERT_EQ(size.size(), 24u);
    EXPECT_EQ(u64_at(size, 0), c.total);
    EXPECT_EQ(u64_at(size, 8), c.available);
    EXPECT_EQ(u32_at(size, 20), 4096u);
    const Bytes full = answered(shaped.files.send(
        Command::QueryInfo, query_info_body(kFileSystem, kFsFullSize, 32, file), kShapedTree));
    ASSERT_EQ(full.size(), 32u);
    // The two fields are the units available to the caller and those available on the volume,
    // which the server reports as equal.
    EXPECT_EQ(u64_at(full, 8), c.available);
    EXPECT_EQ(u64_at(full, 16), c.available);
  }
}

// Covers three ways in which a backend gives less than asked: no item id, no stat and no stream
// list. The volume class is the tolerant one, since it needs the stat for its creation time alone.
TEST(QueryInfo, FallsBackToTheOpensNumberAndSurvivesAFailedStatForTheVolume) {
  ShapedRig shaped({.zero_file_ids = true});
  FilesRig& files = shaped.files;
  const FileId file = files.open({.name = "a.txt"}, kShapedTree);
  const Bytes internal = answered(files.send(Command::QueryInfo, query_info_body(kFile, kInternal, 8, file), kShapedTree));
  // With id 0 from the backend, the open's own persistent number serves as the index number.
  EXPECT_EQ(u64_at(internal, 0), file.persistent);

  // Scripted after the open, so CREATE still ran with a working stat.
  files.backend->script().fail(BackendOp::Stat, SmbError(SmbError::AccessDenied));
  EXPECT_EQ(files.send(Command::QueryInfo, query_info_body(kFile, kBasic, 40, file), kShapedTree).response.status,
            STATUS_ACCESS_DENIED);
  const Bytes volume = answered(files.send(Command::QueryInfo, query_info_body(kFileSystem, kFsVolume, 38, file), kShapedTree));
  ASSERT_EQ(volume.size(), 38u);
  EXPECT_EQ(u64_at(volume, 0), 0u) << "no creation time without a stat";
  // Without this the stat failure would still be active, and the stream query could fail for that
  // reason instead of its own.
  files.backend->script().clear(BackendOp::Stat);

  files.backend->script().fail(BackendOp::ListStreams, SmbError(SmbError::Offline));
  EXPECT_EQ(files.send(Command::QueryInfo, query_info_body(kFile, kStream, 4096, file), kShapedTree).response.status,
            0xC000023Du);
}

// The order shown is info type, FileId, granted access, then the buffer. Each case breaks one rule
// and satisfies the ones before it, so the status tells which check answered. For example, the
// access cases carry well-formed buffers, and the buffer cases run on an open with every access
// needed.
TEST(SetInfo, ChecksEachRuleInItsOrder) {
  enum class Target { AFile, Missing };
  struct Case {
    const char* name;
    uint8_t type;
    uint8_t info_class;
    uint32_t granted;  // asked for at CREATE
    Bytes buffer;
    Target target;
    uint32_t status;
    // Text expected in the warning about missing access; null means that no such warning may be
    // logged.
    const char* warn = nullptr;
  };
  // Enough for every class in the table, so the cases that use it get past the access check.
  const uint32_t writer = kWriteData | kWriteAttributes | kDeleteAccess | testing::kReadAccess;
  const Case cases[] = {
      {"file system, before any lookup", kFileSystem, 1, writer, {}, Target::Missing, STATUS_NOT_SUPPORTED},
      {"security, before any lookup", kSecurity, 0, writer, {}, Target::Missing, STATUS_NOT_SUPPORTED},
      {"quota, before any lookup", kQuota, 0, writer, {}, Target::Missing, STATUS_NOT_SUPPORTED},
      {"info type 5", 5, kBasic, writer, {}, Target::Missing, STATUS_INVALID_INFO_CLASS},
      {"an unknown FileId", kFile, kBasic, writer, basic_buffer(0, 0, 0, 0), Target::Missing, STATUS_FILE_CLOSED},
      {"end of file without FILE_WRITE_DATA", kFile, kEndOfFile, kReadAttributes | kWriteAttributes, u64_buffer(1),
       Target::AFile, STATUS_ACCESS_DENIED, "needs=0x2"},
      {"allocation without FILE_WRITE_DATA", kFile, kAllocation, kReadAttributes, u64_buffer(1), Target::AFile,
       STATUS_ACCESS_DENIED, "needs=0x2"},
      {"times without FILE_WRITE_ATTRIBUTES", kFile, kBasic, kWriteData, basic_buffer(0, 0, 0, 0), Target::AFile,
       STATUS_ACCESS_DENIED, "needs=0x100"},
      {"rename without DELETE", kFile, kRename, kWriteData, rename_buffer("b.txt"), Target::AFile, STATUS_ACCESS_DENIED,
       "needs=0x10000"},
      {"allocation is accepted and ignored", kFile, kAllocation, writer, u64_buffer(1), Target::AFile, STATUS_SUCCESS},
      {"basic of exactly 36 bytes", kFile, kBasic, writer, basic_buffer(0, 0, 0, 0, 36), Target::AFile, STATUS_SUCCESS},
      {"basic of 35 bytes", kFile, kBasic, writer, basic_buffer(0, 0, 0, 0, 35), Target::AFile,
       STATUS_INFO_LENGTH_MISMATCH},
      {"rename of 19 bytes", kFile, kRename, writer, Bytes(19, 0), Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"rename whose name runs past the buffer", kFile, kRename, writer, rename_buffer_raw(utf16le("b.txt"), false, 12),
       Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"rename to an odd byte count", kFile, kRename, writer, rename_buffer_raw(Bytes{'b', 0, '.'}, false),
       Target::AFile, STATUS_OBJECT_NAME_INVALID},
      {"rename to a .. component", kFile, kRename, writer, rename_buffer("..\\b.txt"), Target::AFile,
       STATUS_OBJECT_NAME_INVALID},
      {"rename to a stream of the root", kFile, kRename, writer, rename_buffer(":new"), Target::AFile,
       STATUS_NOT_SUPPORTED},
      {"rename to the root's data stream", kFile, kRename, writer, rename_buffer("\\::$DATA"), Target::AFile,
       STATUS_NOT_SUPPORTED},
      {"disposition without a byte", kFile, kDisposition, writer, {}, Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"end of file of 7 bytes", kFile, kEndOfFile, writer, Bytes(7, 0), Target::AFile, STATUS_INFO_LENGTH_MISMATCH},
      {"a class nobody sets (link, 11)", kFile, 11, writer, Bytes(40, 0), Target::AFile, STATUS_NOT_SUPPORTED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Declared before the rig, so it captures from the rig's start and is destroyed after it.
    LogCapture log;
    FilesRig files;
    const FileId target =
        c.target == Target::AFile ? files.open({.name = "a.txt", .desired_access = c.granted}) : kMissing;
    auto a = files.send(Command::SetInfo, set_info_body(c.type, c.info_class, target, c.buffer));
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS) {
      // Success carries nothing but the 16-bit StructureSize of 2.
      EXPECT_EQ(a.response.body, (Bytes{2, 0}));
    }
    // Exactly one warning for a refusal over access and none for other refusals, so the log line
    // does identify the cause.
    EXPECT_EQ(log.count("SET_INFO refused: the open was not granted the access it needs"), c.warn ? 1u : 0u);
    if (c.warn) {
      EXPECT_EQ(log.count(c.warn), 1u);
    }
    EXPECT_EQ(contents(files, "a.txt"), "hello") << "a refused or ignored change changes nothing";
    EXPECT_TRUE(files.exists("a.txt"));
  }
}

// A share can carry out a rename by path or by the item's identity, and both must treat
// ReplaceIfExists alike. An existing target without the flag gives a name collision and keeps its
// "old" content; with the flag it ends up holding "hello".
TEST(SetInfo, RenamesHonourReplaceIfExistsOnBothRoads) {
  struct Case {
    const char* name;
    bool by_identity;
    bool replace;
    bool clash;
    uint32_t status;
  };
  const Case cases[] = {
      {"by path onto a free name", false, false, false, STATUS_SUCCESS},
      {"by path onto a file, without replace", false, false, true, kNameCollision},
      {"by path onto a file, with replace", false, true, true, STATUS_SUCCESS},
      {"by identity onto a file, without replace", true, false, true, kNameCollision},
      {"by identity onto a file, with replace", true, true, true, STATUS_SUCCESS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FilesRig files({.by_identity = c.by_identity});
    if (c.clash) files.folder_.write("share/dir/b.txt", "old");
    const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess});
    // The target is a path from the share's root, so the leading backslash is accepted and the
    // file moves into another folder.
    auto a = files.send(Command::SetInfo, set_info_body(kFile, kRename, file, rename_buffer("\\dir\\b.txt", c.replace)));
    EXPECT_EQ(a.response.status, c.status);
    const bool moved = c.status == STATUS_SUCCESS;
    EXPECT_EQ(files.exists("a.txt"), !moved);
    EXPECT_EQ(contents(files, "dir/b.txt"), moved ? "hello" : c.clash ? "old" : "");

    // The open follows its item: it names the new place, and a delete on close removes that.
    const Bytes name = answered(files.send(Command::QueryInfo, query_info_body(kFile, kName, 4096, file)));
    // Skips the 4-byte length. The answer is the last component alone, "b.txt" and not
    // "dir\b.txt".
    EXPECT_EQ(Bytes(name.begin() + 4, name.end()), utf16le(moved ? "b.txt" : "a.txt"));
    EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kDisposition, file, {1})).response.status,
              STATUS_SUCCESS);
    EXPECT_EQ(files.close(file).response.status, STATUS_SUCCESS);
    // After a refused rename the mark must still hit "a.txt"; after a successful one it must
    // follow the file to its new place.
    EXPECT_FALSE(files.exists(moved ? "dir/b.txt" : "a.txt"));
  }
}

// A rename can fail at two points: the handle may forbid it beforehand, or the backend may fail
// while doing it. In both cases the file stays where it was and the open keeps its old name, so
// the server may update the name only after the backend has succeeded.
TEST(SetInfo, ARefusedRenameChangesNothing) {
  struct Case {
    const char* name;
    std::optional<SmbError> handle_refuses;
    std::optional<SmbError> backend_fails;
    uint32_t status;
  };
  const Case cases[] = {
      {"the handle refuses", SmbError(SmbError::Sharing), std::nullopt, 0xC0000043},
      {"the backend's rename fails", std::nullopt, SmbError(SmbError::DiskFull), 0xC000007F},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapedRig shaped({.refuse_rename = c.handle_refuses});
    FilesRig& files = shaped.files;
    // Scripted on the backend below the wrapper, whose handle allows the rename here, so the
    // failure comes from the operation itself.
    if (c.backend_fails) files.backend->script().fail(BackendOp::Rename, *c.backend_fails);
    const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess}, kShapedTree);
    EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kRename, file, rename_buffer("b.txt")), kShapedTree)
                  .response.status,
              c.status);
    files.backend->script().clear(BackendOp::Rename);
    EXPECT_TRUE(files.exists("a.txt"));
    EXPECT_FALSE(files.exists("b.txt"));
    const Bytes name =
        answered(files.send(Command::QueryInfo, query_info_body(kFile, kName, 4096, file), kShapedTree));
    EXPECT_EQ(Bytes(name.begin() + 4, name.end()), utf16le("a.txt")) << "the open keeps its name";
  }
}

// The disposition request asks for permission and sets or clears a mark; the file goes at close.
// Who may refuse depends on the share: the handle through may_delete, and with identities the
// backend through can_unlink_id as well.
TEST(SetInfo, DeletePendingIsOnlyAMarkUntilClose) {
  struct Case {
    const char* name;
    // {1, 0} sends two requests on the same open, and the second takes back the first.
    Bytes marks;  // DeletePending of each SET_INFO, in order
    bool by_identity = false;
    std::optional<SmbError> refuse;  // of the handle's may_delete
    bool backend_refuses = false;    // can_unlink_id
    uint32_t last_status = STATUS_SUCCESS;
    bool deleted = false;
  };
  const Case cases[] = {
      {"set", {1}, false, {}, false, STATUS_SUCCESS, true},
      {"set, then cleared", {1, 0}, false, {}, false, STATUS_SUCCESS, false},
      {"the handle refuses", {1}, false, SmbError(SmbError::Sharing), false, 0xC0000043, false},
      {"the backend refuses by identity", {1}, true, {}, true, STATUS_ACCESS_DENIED, false},
      {"the backend allows by identity", {1}, true, {}, false, STATUS_SUCCESS, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ShapedRig shaped({.refuse_delete = c.refuse}, {.by_identity = c.by_identity});
    FilesRig& files = shaped.files;
    if (c.backend_refuses) files.backend->script().fail(BackendOp::CanUnlinkId, SmbError(SmbError::AccessDenied));
    const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess}, kShapedTree);
    uint32_t status = STATUS_SUCCESS;
    for (uint8_t mark : c.marks) {
      // Keeps the status of the last request alone, which is the one last_status describes.
      status = files.send(Command::SetInfo, set_info_body(kFile, kDisposition, file, {mark}), kShapedTree).response.status;
    }
    EXPECT_EQ(status, c.last_status);
    EXPECT_TRUE(files.exists("a.txt")) << "nothing is deleted before the close";
    // Lifted before the close, so that a mark wrongly kept by the refused request would show as a
    // deleted file instead of being stopped a second time.
    files.backend->script().clear(BackendOp::CanUnlinkId);
    EXPECT_EQ(files.close(file, 0, kShapedTree).response.status, STATUS_SUCCESS);
    EXPECT_EQ(files.exists("a.txt"), !c.deleted);
  }
}

// Deletion asked for at CREATE and deletion marked later share one state, so a disposition of 0
// cancels the first kind too and the file outlives its close.
TEST(SetInfo, ClearingDeletePendingUndoesADeleteOnCloseOfTheCreate) {
  FilesRig files;
  const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess, .options = 0x1000});
  EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kDisposition, file, {0})).response.status, STATUS_SUCCESS);
  EXPECT_EQ(files.close(file).response.status, STATUS_SUCCESS);
  EXPECT_TRUE(files.exists("a.txt"));
}

// Sets two times through the server, then sends each sentinel in all four places and expects no
// change. 0, all ones and all ones less one each mean that the time is to be left alone.
TEST(SetInfo, TimesAreSetAsGivenAndTheSentinelsLeaveThemAlone) {
  // 2001-09-09 01:46:40 UTC and a second later, as FILETIMEs.
  constexpr uint64_t kFirst = 126444736000000000ULL, kLater = kFirst + 10000000ULL;
  const uint64_t sentinels[] = {0, 0xFFFFFFFFFFFFFFFFULL, 0xFFFFFFFFFFFFFFFEULL};
  FilesRig files;
  const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess});
  // Asks again on each call, so the comparison sees what the backend reports now. The offsets are
  // those of the basic class, whose first 8 bytes are the creation time.
  auto times = [&] {
    const Bytes basic = answered(files.send(Command::QueryInfo, query_info_body(kFile, kBasic, 40, file)));
    return std::pair{u64_at(basic, 8), u64_at(basic, 16)};  // last access, last write
  };
  // Creation and change time are sent as 0 here, so this request sets just the two times that are
  // compared.
  ASSERT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kBasic, file, basic_buffer(0, kFirst, kLater, 0)))
                .response.status,
            STATUS_SUCCESS);
  EXPECT_EQ(times(), (std::pair{kFirst, kLater}));
  for (uint64_t sentinel : sentinels) {
    SCOPED_TRACE(sentinel);
    EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kBasic, file,
                                                         basic_buffer(sentinel, sentinel, sentinel, sentinel)))
                  .response.status,
              STATUS_SUCCESS);
    EXPECT_EQ(times(), (std::pair{kFirst, kLater}));
  }

  // Each of the four times is read from its own place.
  const FileTimes read = file_times_of(basic_buffer(1, 2, 0xFFFFFFFFFFFFFFFEULL, 4));
  // The parser is called directly because the requests above never set creation or change time.
  // The distinct values 1, 2 and 4 show that no field is read from its neighbour's place, and the
  // sentinel comes out as no value.
  EXPECT_EQ(read.created, 1u);
  EXPECT_EQ(read.accessed, 2u);
  EXPECT_EQ(read.written, std::nullopt);
  EXPECT_EQ(read.changed, 4u);
}

// Cutting "hello" to 2 leaves "he", and growing it to 4 adds zero bytes: the letters cut off do
// not come back.
TEST(SetInfo, EndOfFileCutsOrGrowsTheFile) {
  FilesRig files;
  const FileId file = files.open({.name = "a.txt", .desired_access = kAllAccess});
  EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kEndOfFile, file, u64_buffer(2))).response.status,
            STATUS_SUCCESS);
  EXPECT_EQ(contents(files, "a.txt"), "he");
  EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kEndOfFile, file, u64_buffer(4))).response.status,
            STATUS_SUCCESS);
  // The explicit length is needed, since a string built from the literal alone would end at the
  // first zero byte.
  EXPECT_EQ(contents(files, "a.txt"), std::string("he\0\0", 4));

  // Opened with full access, so the refusal is due to the item being a folder and not to missing
  // rights.
  const FileId folder = files.open({.name = "dir", .desired_access = kAllAccess, .options = kDirectoryFile});
  EXPECT_EQ(files.send(Command::SetInfo, set_info_body(kFile, kEndOfFile, folder, u64_buffer(4))).response.status,
            0xC00000BAu);
}

}  // namespace
}  // namespace pelk::smb
