// IOCTL runs on request bytes as clients send them: the codes answered without lookups, resume
// keys and whole-file copies between opens of a real folder, and pipe transactions on a scripted
// pipe. Every answer carrying output is checked against the request's output bound.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "smb/protocol/messages/ioctl.h"
#include "smb/protocol/writer.h"
#include "smb/server/handlers/ioctl.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using testing::BackendOp;
using testing::DirectoryBackend;
using testing::HandlerRig;
using testing::ioctl_body;
using testing::LogCapture;
using testing::request;

constexpr uint32_t kCopyTree = 7;    // a share that copies on its side
constexpr uint32_t kPlainTree = 8;   // one that does not
constexpr uint32_t kPipeTree = 9;    // IPC$
constexpr uint32_t kReadData = 0x1, kWriteData = 0x2, kReadWrite = 0x3;
// A code outside every case of serve, so it takes the default branch and is refused before any
// session, tree or open is looked up.
constexpr uint32_t kUnknownCode = 0x00090000;
// No test adds an open under this FileId by hand, and the unknown-FileId cases hold only while
// take_file_id does not hand it out either.
constexpr FileId kMissing{99, 99};
constexpr uint32_t kBound = 65536;

// Reads little-endian and checks no bounds, so the caller makes sure at + 3 is inside the span.
// Each byte is widened before its shift because a byte of 0x80 or more, promoted to int and
// shifted by 24, would not fit.
uint32_t u32_at(std::span<const uint8_t> b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
uint16_t u16_at(std::span<const uint8_t> b, size_t at) { return static_cast<uint16_t>(b[at] | b[at + 1] << 8); }

// A copy request's input: the source's key (its FileId and `tail`), ChunkCount, Reserved and a
// chunk entry for each chunk counted.
Bytes copy_input(FileId source, uint32_t chunks = 0, uint8_t tail = 0) {
  // Without chunks the result is 32 bytes: 16 of FileId, 8 of key tail, 4 of ChunkCount and 4 of
  // Reserved. Each chunk adds 24, so one chunk makes 56.
  Bytes b;
  Writer w(b);
  source.write(w);
  // Only the last byte of the 8-byte key tail can be set, so a tail of 1 is refused only if the
  // check in copy_chunk reads to the very end of the key.
  w.zeros(7);
  w.u8(tail);
  w.u32(chunks);
  w.u32(0);
  // The entries are really written, so that a request with one chunk parses and is refused for its
  // count (STATUS_NOT_SUPPORTED), not as malformed input (STATUS_INVALID_PARAMETER).
  for (uint32_t i = 0; i < chunks; ++i) {
    w.u64(0);
    w.u64(0);
    w.u32(4);
    w.u32(0);
  }
  return b;
}

// The answers a scripted pipe gives, and what it was asked.
struct PipeScript {
  SmbResult<PipeAnswer> answer = PipeAnswer{};
  // Empty until transceive runs, which tells a pipe that was never asked from one asked with no
  // bytes.
  std::optional<Bytes> input;
  // Starts at a value the handler never passes, so the 0 a test expects can only have come from a
  // call.
  uint64_t offset = 1;
  uint32_t max_output = 0;
};

// The open owns this handle while the test keeps the shared script, so the test can change the
// answer between requests and read what the last one asked.
class ScriptedPipe final : public Handle {
 public:
  explicit ScriptedPipe(std::shared_ptr<PipeScript> script) : script_(std::move(script)) {}
  SmbTask<PipeAnswer> transceive(uint64_t offset, Bytes input, uint32_t max_output) override {
    script_->input = std::move(input);
    script_->offset = offset;
    script_->max_output = max_output;
    // The answer is copied out, so the handler moving the bytes into its response leaves the
    // script as it was.
    co_return script_->answer;
  }
  // pipe_transceive calls only transceive on a handle; this and the overrides below just answer
  // with plain successes.
  SmbTask<Bytes> read(uint64_t, uint32_t) override { co_return Bytes{}; }
  SmbTask<uint32_t> write(uint64_t, std::span<const uint8_t> b) override { co_return uint32_t(b.size()); }
  SmbTask<void> flush() override { co_return SmbResult<void>{}; }
  SmbTask<DirEntry> stat() override { co_return DirEntry{}; }
  SmbTask<void> set_times(FileTimes) override { co_return SmbResult<void>{}; }
  SmbTask<void> truncate(uint64_t) override { co_return SmbResult<void>{}; }
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string>) override { co_return std::vector<DirEntry>{}; }

 protected:
  SmbTask<void> on_close() override { co_return SmbResult<void>{}; }

 private:
  std::shared_ptr<PipeScript> script_;
};

// Describes the record and the handle apart, because copy_chunk judges an open by both. The
// defaults give an open that passes as either side of a copy, and each case changes just what it
// is about.
struct OpenShape {
  std::string path = "src";
  // Granted access and write intent are separate conditions: a destination needs the 0x2 bit here
  // and `writable` as well, while a source needs only the 0x1 bit.
  uint32_t granted = kReadWrite;
  bool writable = true;
  bool directory = false;
  bool closed = false;  // without its handle, as after a CLOSE
  std::shared_ptr<DirectoryBackend> backend;  // none: the copying share's
  std::optional<FileId> file_id;              // none: the tree's next
};

// A session of bench on a 3.1.1 connection with a tree on a copying share over a folder holding
// "src" and "dst", a tree on a share over the same folder that does not copy, and IPC$; opens are
// made by hand as CREATE would make them.
class IoctlTest : public ::testing::Test {
 protected:
  IoctlTest() {
    folder_.write("src", "the source's bytes");
    folder_.write("dst", "old");
    std::filesystem::create_directories(folder_.join("dir"));
    // Both backends serve the same folder and differ in this one flag, so a different answer
    // between the two trees comes from the share's capability and not from its files.
    copying_ = backend({.server_side_copy = true});
    plain_ = backend({});
    sid_ = rig_.log_on(0x0311);
    copy_tree_ = rig_.connect_tree(rig_.first(), sid_, kCopyTree, copying_, true);
    plain_tree_ = rig_.connect_tree(rig_.first(), sid_, kPlainTree, plain_, true);
    // Built and registered by hand. The plain backend only fills the binding: a pipe transaction
    // looks at the share's is_pipe and the open's handle, never at the backend.
    pipe_tree_ = make_tree(kPipeTree, ShareBindings::make("IPC$", plain_, ShareAccess::Public, {}, true), false);
    // The handler finds trees through the session's map, so without this entry every pipe request
    // would be refused for its TreeId before reaching an open.
    rig_.first().conn->sessions.read()->at(sid_)->unguarded().trees.write()->emplace(kPipeTree, pipe_tree_);
  }

  // The defaults make a backend that does not copy but whose handles keep their identity. Setting
  // without_identity leaves the copy capability alone, so a request gets past the share's check
  // and is refused at the source's handle.
  struct Shape {
    bool server_side_copy = false;
    bool without_identity = false;
  };
  std::shared_ptr<DirectoryBackend> backend(Shape shape) {
    return DirectoryBackend::make({.root = folder_.path(),
                                   .server_side_copy = shape.server_side_copy,
                                   .without_identity = shape.without_identity})
        .value();
  }

  FileId add_open(const SharedTree& tree, OpenShape shape) {
    // This picks where the handle comes from, not the share the tree is bound to. An open on the
    // plain tree still gets a copying handle unless told otherwise, so a refusal there is the
    // share's own.
    auto& backend = shape.backend ? shape.backend : copying_;
    const SmbPath path = SmbPath::from_str(shape.path).value();
    // The handle may always write, so that only the open's own record can refuse a copy.
    auto handle = rig_.await(backend->open(
        path, OpenOptions{.read = true, .write = !shape.directory, .directory = shape.directory, .data = true}));
    // A closed shape is opened all the same, so its path must exist; the record is then made with
    // a null handle.
    return add(tree, shape, shape.closed ? nullptr : std::move(handle).value());
  }
  FileId add(const SharedTree& tree, const OpenShape& shape, std::unique_ptr<Handle> handle) {
    // An id given by hand must be free in this tree. The same id in two trees is fine, since each
    // tree keeps its own opens.
    const FileId id = shape.file_id ? *shape.file_id : tree->unguarded().take_file_id();
    Open open;
    open.path = SmbPath::from_str(shape.path).value();
    open.file_id = id;
    open.granted = shape.granted;
    open.writable = shape.writable;
    open.is_directory = shape.directory;
    open.handle = std::move(handle);
    tree->unguarded().opens.write()->emplace(id, make_open(std::move(open)));
    return id;
  }

  // The answer, with the output of any answer that carries one checked against the bound.
  HandlerRig::Answer send(Bytes body, uint32_t tree_id = kCopyTree, std::optional<uint64_t> sid = {},
                          testing::RigConnection* on = nullptr) {
    // MaxOutputResponse takes bytes 44 to 47 of the body, hence the check for 48. A shorter body
    // gets a bound of 0, which is never compared because such a request is refused.
    const uint32_t bound = body.size() >= 48 ? u32_at(body, 44) : 0;  // MaxOutputResponse
    // Every request takes a new MessageId. A session id of 0 passed explicitly is sent as 0; only
    // an absent one falls back to the fixture's session.
    auto a = rig_.run(request({.command = Command::Ioctl, .message_id = ++mid_, .session_id = sid.value_or(sid_),
                               .tree_id = tree_id},
                              body),
                      on);
    // STATUS_BUFFER_OVERFLOW carries output just as success does, so both are held to the same
    // layout and bound.
    if (a.response.status == STATUS_SUCCESS || a.response.status == STATUS_BUFFER_OVERFLOW) {
      const Bytes& r = a.response.body;
      EXPECT_EQ(u16_at(r, 0), 49);
      EXPECT_EQ(u32_at(r, 4), u32_at(body, 4)) << "CtlCode";
      EXPECT_EQ(Bytes(r.begin() + 8, r.begin() + 24), Bytes(body.begin() + 8, body.begin() + 24)) << "FileId";
      // The offset counts from the start of the SMB2 header: 64 bytes of header and 48 of fixed
      // response. The body here has no header, so the same output starts at its byte 48.
      EXPECT_EQ(u32_at(r, 32), 112u) << "OutputOffset";
      EXPECT_EQ(u32_at(r, 36), r.size() - 48) << "OutputCount";
      EXPECT_LE(r.size() - 48, bound) << "an output past MaxOutputResponse";
    }
    return a;
  }
  // A body shorter than the fixed part, as a refusal may have, gives no bytes rather than a read
  // past its end.
  static Bytes output(const HandlerRig::Answer& a) {
    return a.response.body.size() >= 48 ? Bytes(a.response.body.begin() + 48, a.response.body.end()) : Bytes{};
  }

  // Reads the file straight from the folder, past the backend, so it shows what a copy really left
  // on disk. A file that cannot be opened reads as an empty string.
  std::string contents(const std::string& name) const {
    std::ifstream in(folder_.join(name));
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Declared first and so destroyed last: the folder outlives the backends, the rig and the trees
  // whose handles point into it.
  pelk::testing::TempDir folder_{"smb-ioctl"};
  std::shared_ptr<DirectoryBackend> copying_;
  std::shared_ptr<DirectoryBackend> plain_;
  HandlerRig rig_;
  uint64_t sid_ = 0;
  uint64_t mid_ = 10;
  SharedTree copy_tree_;
  SharedTree plain_tree_;
  SharedTree pipe_tree_;
};

TEST_F(IoctlTest, CodesAnsweredWithoutLookupsNeedNoSessionTreeOrOpen) {
  // This connection has neither negotiated nor logged on, so any lookup made before answering
  // would show up as a different status.
  auto& fresh = rig_.add_connection();
  const Bytes disagreeing(24, 0xEE);  // the client's own view, never compared
  struct Case {
    const char* name;
    Bytes body;
    testing::RigConnection* on;
    uint32_t status;
    std::optional<uint16_t> dialect;  // the VALIDATE_NEGOTIATE_INFO answer's
  };
  // The bounds and counts sit right at the edge: 23 is one less than the 24 bytes validation
  // answers with, and the last body claims 2 bytes of input but holds 1.
  const Case cases[] = {
      {"validation before any NEGOTIATE answers dialect 0", ioctl_body(kFsctlValidateNegotiateInfo, kMissing, {}),
       &fresh, STATUS_SUCCESS, 0},
      {"validation answers the negotiated dialect whatever the client says",
       ioctl_body(kFsctlValidateNegotiateInfo, kMissing, disagreeing), &rig_.first(), STATUS_SUCCESS, 0x0311},
      {"validation into a bound too small for its 24 bytes",
       ioctl_body(kFsctlValidateNegotiateInfo, kMissing, {}, 23), &rig_.first(), STATUS_INVALID_PARAMETER, {}},
      {"an unknown code with an unknown FileId is not supported", ioctl_body(kUnknownCode, kMissing, {}), &fresh,
       STATUS_NOT_SUPPORTED, {}},
      {"DFS referrals", ioctl_body(kFsctlDfsGetReferrals, kMissing, {}), &fresh, STATUS_FS_DRIVER_REQUIRED, {}},
      {"extended DFS referrals", ioctl_body(kFsctlDfsGetReferralsEx, kMissing, {}), &fresh,
       STATUS_FS_DRIVER_REQUIRED, {}},
      {"a body cut inside its fixed part", Bytes(40, 0), &rig_.first(), STATUS_INVALID_PARAMETER, {}},
      {"an input count past the body", [] { Bytes b = ioctl_body(kUnknownCode, kMissing, {1, 2}); b.pop_back(); return b; }(),
       &rig_.first(), STATUS_INVALID_PARAMETER, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = send(c.body, kCopyTree, c.on == &fresh ? 0 : sid_, c.on);
    EXPECT_EQ(a.response.status, c.status);
    if (!c.dialect) continue;
    const Bytes out = output(a);
    // Stops the test on a wrong size, since the reads below go up to byte 23: 4 of capabilities,
    // 16 of GUID, 2 of security mode and 2 of dialect.
    ASSERT_EQ(out.size(), 24u);
    // Expected on the fresh connection too, so the capabilities must hold this value before any
    // NEGOTIATE sets a dialect.
    EXPECT_EQ(u32_at(out, 0), 7u) << "DFS, leasing and large MTU, as NEGOTIATE says";
    EXPECT_EQ(Bytes(out.begin() + 4, out.begin() + 20),
              Bytes(c.on->conn->server_guid.begin(), c.on->conn->server_guid.end()));
    EXPECT_EQ(u16_at(out, 20), 1) << "signing enabled, not required";
    EXPECT_EQ(u16_at(out, 22), *c.dialect);
  }
}

TEST_F(IoctlTest, ResumeKeyNamesAnOpenOfACopyingShare) {
  // No access and no handle: copy_side only looks the open up before writing its key, so this is
  // enough.
  add_open(copy_tree_, {.granted = 0, .closed = true, .file_id = FileId{5, 5}});
  // The same FileId exists on the plain tree, so the refusal there cannot be put down to a missing
  // open.
  add_open(plain_tree_, {.backend = plain_, .file_id = FileId{5, 5}});
  struct Case {
    const char* name;
    uint32_t tree_id;
    FileId file;
    uint32_t bound;
    uint32_t status;
  };
  const Case cases[] = {
      {"any open's key, whatever its access and handle", kCopyTree, {5, 5}, kBound, STATUS_SUCCESS},
      {"a bound of exactly 32 bytes", kCopyTree, {5, 5}, 32, STATUS_SUCCESS},
      {"a bound too small for the key", kCopyTree, {5, 5}, 31, STATUS_INVALID_PARAMETER},
      {"an unknown FileId", kCopyTree, kMissing, kBound, STATUS_FILE_CLOSED},
      {"a share that does not copy", kPlainTree, {5, 5}, kBound, STATUS_NOT_SUPPORTED},
      {"a TreeId the session does not know", 77, {5, 5}, kBound, STATUS_NETWORK_NAME_DELETED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = send(ioctl_body(kFsctlSrvRequestResumeKey, c.file, {}, c.bound), c.tree_id);
    EXPECT_EQ(a.response.status, c.status);
    if (c.status != STATUS_SUCCESS) continue;
    // The two halves of the FileId as little-endian 64-bit numbers, persistent first. Growing the
    // 16 bytes to 32 fills the rest with zeros.
    Bytes key{5, 0, 0, 0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0};
    key.resize(32);  // the key's zero tail, ContextLength 0 and the Context clients read
    EXPECT_EQ(output(a), key);
  }
}

TEST_F(IoctlTest, WholeFileCopyRunsOnlyBetweenAReadableSourceAndADestinationThatAskedToWrite) {
  enum class Input { Whole, OneChunk, Short, KeyTail, SelfKey, UnknownKey };
  // The cases fill these fields by position, so a new field belongs at the end, with a default.
  struct Case {
    const char* name;
    OpenShape source;
    OpenShape destination;
    uint32_t status;
    Input input = Input::Whole;
    uint32_t ctl_code = kFsctlSrvCopyChunk;
    uint32_t tree_id = kCopyTree;
    uint32_t bound = kBound;
    bool unknown_destination = false;
    std::optional<SmbError> copy_fault;
  };
  const OpenShape src{.path = "src", .granted = kReadData, .writable = false};
  const OpenShape dst{.path = "dst", .granted = kReadWrite};
  // Takes the shape by value, so a change made for one case never leaks into `src` or `dst` for
  // the next.
  auto with = [](OpenShape s, auto change) {
    change(s);
    return s;
  };
  const auto no_identity = backend({.server_side_copy = true, .without_identity = true});
  // Each refusal breaks one condition, and the status tells which check caught it. A closed source
  // gives STATUS_NOT_SUPPORTED because without a handle it has no identity, while a closed
  // destination gives STATUS_FILE_CLOSED. Granted 0x4 fails because it lacks the 0x2 bit, even
  // with write intent.
  const Case cases[] = {
      {"the whole source lands in the destination", src, dst, STATUS_SUCCESS},
      {"the same through the write-access code", src, dst, STATUS_SUCCESS, Input::Whole, kFsctlSrvCopyChunkWrite},
      {"a bound of exactly 12 bytes", src, dst, STATUS_SUCCESS, Input::Whole, kFsctlSrvCopyChunk, kCopyTree, 12},
      {"a bound too small for the counters", src, dst, STATUS_INVALID_PARAMETER, Input::Whole, kFsctlSrvCopyChunk,
       kCopyTree, 11},
      {"a share that does not copy", src, dst, STATUS_NOT_SUPPORTED, Input::Whole, kFsctlSrvCopyChunk, kPlainTree},
      {"one chunk", src, dst, STATUS_NOT_SUPPORTED, Input::OneChunk},
      {"31 bytes of input", src, dst, STATUS_INVALID_PARAMETER, Input::Short},
      {"a key whose last 8 bytes are not zero", src, dst, STATUS_INVALID_PARAMETER, Input::KeyTail},
      {"a key naming the destination itself", src, dst, STATUS_INVALID_PARAMETER, Input::SelfKey},
      {"a key no open of the tree has", src, dst, STATUS_NO_SUCH_FILE, Input::UnknownKey},
      {"a source folder", with(src, [](auto& s) { s.path = "dir", s.directory = true; }), dst,
       STATUS_INVALID_PARAMETER},
      {"a source without read-data access", with(src, [](auto& s) { s.granted = kWriteData; }), dst,
       STATUS_ACCESS_DENIED},
      {"a closed source", with(src, [](auto& s) { s.closed = true; }), dst, STATUS_NOT_SUPPORTED},
      {"a source without identity", with(src, [&](auto& s) { s.backend = no_identity; }), dst, STATUS_NOT_SUPPORTED},
      {"an unknown destination", src, dst, STATUS_FILE_CLOSED, Input::Whole, kFsctlSrvCopyChunk, kCopyTree, kBound,
       true},
      {"a destination folder", src, with(dst, [](auto& d) { d.path = "dir", d.directory = true; }),
       STATUS_INVALID_PARAMETER},
      {"a destination without write intent, though granted write-data", src,
       with(dst, [](auto& d) { d.writable = false; }), STATUS_ACCESS_DENIED},
      {"a destination that asked to write without write-data", src, with(dst, [](auto& d) { d.granted = 0x4; }),
       STATUS_ACCESS_DENIED},
      {"a closed destination", src, with(dst, [](auto& d) { d.closed = true; }), STATUS_FILE_CLOSED},
      {"a destination whose handle does not copy", src, with(dst, [&](auto& d) { d.backend = plain_; }),
       STATUS_NOT_SUPPORTED},
      {"the backend's failure", src, dst, 0xC000007F, Input::Whole, kFsctlSrvCopyChunk, kCopyTree, kBound, false,
       SmbError(SmbError::DiskFull)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A successful case leaves the source's bytes here, so without this reset a later refusal
    // would seem to have copied.
    folder_.write("dst", "old");
    // The fault is scripted on the backend all cases share, so the last one is cleared before this
    // case sets its own.
    copying_->script().clear(BackendOp::CopyFrom);
    if (c.copy_fault) copying_->script().fail(BackendOp::CopyFrom, *c.copy_fault);
    // The opens must be added to the tree the request names, because both FileIds are looked up in
    // that tree alone.
    const SharedTree& tree = c.tree_id == kCopyTree ? copy_tree_ : plain_tree_;
    const FileId source = add_open(tree, c.source);
    const FileId destination = c.unknown_destination ? kMissing : add_open(tree, c.destination);
    Bytes input = copy_input(source);
    if (c.input == Input::OneChunk) input = copy_input(source, 1);
    // One byte short of the 32-byte fixed part.
    if (c.input == Input::Short) input.resize(31);
    if (c.input == Input::KeyTail) input = copy_input(source, 0, 1);
    // The key equals the request's own FileId, which copy_chunk refuses before looking either open
    // up.
    if (c.input == Input::SelfKey) input = copy_input(destination);
    if (c.input == Input::UnknownKey) input = copy_input(kMissing);

    auto a = send(ioctl_body(c.ctl_code, destination, input, c.bound), c.tree_id);
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_EQ(contents("dst"), c.status == STATUS_SUCCESS ? "the source's bytes" : "old");
    // The answer is three 32-bit counters, all left at zero by a whole-file copy.
    if (c.status == STATUS_SUCCESS) { EXPECT_EQ(output(a), Bytes(12, 0)); }
  }
}

TEST_F(IoctlTest, PipeTransactionAnswersWhatThePipeGivesWithinTheBound) {
  auto script = std::make_shared<PipeScript>();
  const FileId pipe = add(pipe_tree_, {.path = "srvsvc"}, std::make_unique<ScriptedPipe>(script));
  const FileId closed_pipe = add(pipe_tree_, {.path = "srvsvc"}, nullptr);
  // A writable file with a live handle, so nothing but the tree's is_pipe check keeps the
  // transaction's input from being written to it.
  const FileId file = add_open(copy_tree_, {.path = "dst"});
  const Bytes rpc{5, 0, 0, 3};
  struct Case {
    const char* name;
    SmbResult<PipeAnswer> answer;
    FileId target;
    uint32_t bound;
    uint32_t status;
    Bytes out;
    bool reaches_pipe;
    uint32_t tree_id = kPipeTree;
    bool warns = false;
  };
  // Overflow is reached two ways. With 256 bytes and more to read, pipe_transceive sets the status
  // itself. With 300 bytes and nothing more it reports success, and handle_ioctl then cuts the
  // output to 256, changes the status and warns.
  const Case cases[] = {
      {"an answer within the bound", PipeAnswer{Bytes(40, 7), false}, pipe, 4280, STATUS_SUCCESS, Bytes(40, 7), true},
      {"the first bytes of a longer answer", PipeAnswer{Bytes(256, 7), true}, pipe, 256, STATUS_BUFFER_OVERFLOW,
       Bytes(256, 7), true},
      {"a pipe that gives more than it was allowed is cut to the bound", PipeAnswer{Bytes(300, 7), false}, pipe, 256,
       STATUS_BUFFER_OVERFLOW, Bytes(256, 7), true, kPipeTree, true},
      {"the pipe's failure", SmbResult<PipeAnswer>(Err(SmbError(SmbError::Io))), pipe, 4280, 0xC000009C, {}, true},
      {"an unknown FileId", PipeAnswer{}, kMissing, 4280, STATUS_FILE_CLOSED, {}, false},
      {"a closed pipe", PipeAnswer{}, closed_pipe, 4280, STATUS_FILE_CLOSED, {}, false},
      {"a file of a share: its bytes are not written", PipeAnswer{}, file, 4280, STATUS_NOT_SUPPORTED, {}, false,
       kCopyTree},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LogCapture log;
    script->answer = c.answer;
    // Cleared for each case, or the input of an earlier one would count as reaching the pipe. The
    // offset and bound are not cleared, so they are checked only when the pipe was reached.
    script->input.reset();
    auto a = send(ioctl_body(kFsctlPipeTransceive, c.target, rpc, c.bound), c.tree_id);
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS || c.status == STATUS_BUFFER_OVERFLOW) { EXPECT_EQ(output(a), c.out); }
    EXPECT_EQ(script->input.has_value(), c.reaches_pipe);
    if (c.reaches_pipe) {
      EXPECT_EQ(*script->input, rpc);
      EXPECT_EQ(script->offset, 0u);
      EXPECT_EQ(script->max_output, c.bound);
    }
    // The warning is given once per connection, so a second over-delivering case on this one would
    // log nothing and must not expect a line.
    EXPECT_EQ(log.count("WARN IOCTL: the pipe answered more bytes than the request's bound"), c.warns ? 1u : 0u);
    EXPECT_EQ(contents("dst"), "old");
  }
  // The pipe and TreeId are valid here, so the refusal comes from the unknown session alone.
  EXPECT_EQ(send(ioctl_body(kFsctlPipeTransceive, pipe, rpc), kPipeTree, sid_ + 100).response.status,
            STATUS_USER_SESSION_DELETED);
}

}  // namespace
}  // namespace pelk::smb
