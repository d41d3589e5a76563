// READ, WRITE and FLUSH run on request bytes as clients send them, over opens of a real folder:
// which requests reach the backend at all, what they are granted, and what comes back.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "smb/protocol/writer.h"
#include "smb/server/handlers/nt_status.h"
#include "smb/server/handlers/read_write.h"
#include "smb/server/handlers/testing/file_requests.h"
#include "smb/server/handlers/testing/handler_rig.h"
#include "smb/server/handlers/testing/logon_client.h"
#include "smb/server/testing/directory_backend.h"
#include "smb/server/testing/forwarding_backend.h"
#include "smb/server/testing/log_capture.h"
#include "testing/temp_dir.h"

namespace pelk::smb {
namespace {

using testing::BackendOp;
using testing::flush_body;
using testing::HandlerRig;
using testing::read_body;
using testing::request;
using testing::write_body;

// The same bound range_fits uses, so the cases can sit on either side of it: one byte at
// kLastPosition - 1 still fits, while two bytes at kLastPosition do not.
constexpr uint64_t kLastPosition = std::numeric_limits<int64_t>::max();
constexpr uint32_t kTreeId = 7;
constexpr uint32_t kReadOnlyTreeId = 8;
// The two halves are equal, so a refusal comes from the id being absent, not from halves that
// disagree. No open that add_open makes in the same test may have this id.
constexpr FileId kMissing{99, 99};

// The backend calls a handle saw; shared so a test reads them after the open owns the handle.
struct Calls {
  std::atomic<int> reads{0};
  std::atomic<int> writes{0};
  std::atomic<int> flushes{0};
  // Bytes a read gives beyond what the backend gave, as a backend that over-delivers would.
  std::atomic<uint32_t> extra{0};
  // The handle answers no identity, as a backend without stable ids does.
  std::atomic<bool> anonymous{false};
  // Tests compare this sum, not the counter of their own operation, so a READ that also flushed or
  // a WRITE that also read would show up as an extra call.
  int total() const { return reads + writes + flushes; }
};

// A directory backend's handle with its calls counted.
class WatchedHandle final : public testing::ForwardingHandle {
 public:
  WatchedHandle(std::unique_ptr<Handle> inner, std::shared_ptr<Calls> calls)
      : ForwardingHandle(std::move(inner)), calls_(std::move(calls)) {}
  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override {
    // Counted before the inner call, so a read the backend fails still counts as having reached
    // it.
    calls_->reads++;
    auto bytes = co_await inner_->read(offset, length);
    // A failed read has no bytes to extend. With extra at 3, a read of 4 bytes at offset 0 gives
    // "0123+++", seven bytes for the handler to cut back to four.
    if (bytes.ok()) bytes->insert(bytes->end(), calls_->extra.load(), uint8_t{'+'});
    co_return bytes;
  }
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override {
    calls_->writes++;
    // This is not a coroutine: the inner handle's task is passed straight on with the same span,
    // so the caller must keep the bytes alive until that task has finished, as handle_write does.
    return inner_->write(offset, bytes);
  }
  // Writes are counted whichever form they come in.
  SmbTask<uint32_t> write_owned(uint64_t offset, Bytes bytes) override { return Handle::write_owned(offset, std::move(bytes)); }
  SmbTask<void> flush() override {
    calls_->flushes++;
    return inner_->flush();
  }
  // With `anonymous` set, the FLUSH cases see a handle that has no identity, for which a flush is
  // not marked as landing a save.
  std::optional<uint64_t> identity() const override {
    return calls_->anonymous ? std::nullopt : inner_->identity();
  }

 private:
  std::shared_ptr<Calls> calls_;
};

// A session of bench with a writable and a read-only tree over one folder, and opens made by hand
// on the writable one (as CREATE would make them) of the file "data" holding "0123456789".
class ReadWriteTest : public ::testing::Test {
 protected:
  // The logon comes first because the session must exist before its trees can be filled in. The
  // trees are put in by hand, without a TREE_CONNECT request.
  ReadWriteTest() {
    folder_.write("data", "0123456789");
    backend_ = testing::DirectoryBackend::make({.root = folder_.path()}).value();
    sid_ = rig_.log_on(0x0311);
    // The session is copied out as its own shared handle, since what sessions.read() returned is
    // gone at the end of this statement while the session is still used below.
    SharedSession session = rig_.first().conn->sessions.read()->at(sid_);
    auto trees = session->unguarded().trees.write();
    // The fixture keeps the same tree the session gets, so an open added through `tree_` is one
    // the handlers find when a request names kTreeId. The last argument is the writable flag
    // handle_write checks.
    trees->emplace(kTreeId, tree_ = make_tree(kTreeId, nullptr, true));
    trees->emplace(kReadOnlyTreeId, read_only_tree_ = make_tree(kReadOnlyTreeId, nullptr, false));
  }

  // An open of "data" with this granted mask; closed: without its handle, as after a CLOSE.
  FileId add_open(uint32_t granted, bool closed = false, bool delete_on_close = false) {
    // The backend is asked for read and write access whatever `granted` says. A refusal in these
    // tests therefore comes from the handler's own check of the mask, not from the backend.
    auto handle = rig_.await(backend_->open(SmbPath::from_str("data").value(),
                                            OpenOptions{.read = true, .write = true, .data = true}));
    Open open;
    open.path = SmbPath::from_str("data").value();
    open.file_id = tree_->unguarded().take_file_id();
    open.granted = granted;
    open.delete_on_close = delete_on_close;
    // A closed open stays in the tree with its id and mask but a null handle, which is the state
    // the handlers answer with STATUS_FILE_CLOSED.
    if (!closed) open.handle = std::make_unique<WatchedHandle>(std::move(handle).value(), calls_);
    // Taken before the next line moves `open` away, because the id is needed both as the key and
    // as the result.
    const FileId id = open.file_id;
    tree_->unguarded().opens.write()->emplace(id, make_open(std::move(open)));
    return id;
  }

  // Without `sid` the request goes out in the fixture's own session. Each call takes a new message
  // id, starting at 11, so two requests of one test never share one.
  HandlerRig::Answer send(Command command, Bytes body, uint32_t tree_id = kTreeId, std::optional<uint64_t> sid = {}) {
    return rig_.run(request({.command = command, .message_id = ++mid_, .session_id = sid.value_or(sid_), .tree_id = tree_id},
                            body));
  }

  // Reads the file from disk and not through the backend or a handle, so it shows what really
  // landed. A file that cannot be opened reads as an empty string.
  std::string contents() const {
    std::ifstream in(folder_.path() + "/data");
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  // Members are destroyed in reverse order, so the folder outlives the backend, the rig and the
  // trees whose opens hold handles on its file. Keep it declared first; the constructor also
  // writes into it before making the backend.
  pelk::testing::TempDir folder_{"smb-rw"};
  std::shared_ptr<testing::DirectoryBackend> backend_;
  HandlerRig rig_;
  uint64_t sid_ = 0;
  uint64_t mid_ = 10;
  SharedTree tree_;
  SharedTree read_only_tree_;
  // One counter set serves every handle a test opens, so counts add up across cases until a test
  // resets them.
  std::shared_ptr<Calls> calls_ = std::make_shared<Calls>();
};

// The data of a READ answer: the bytes after its fixed part, wherever they lie.
std::string read_data(const HandlerRig::Answer& a) {
  const Bytes& body = a.response.body;
  // The offset is counted from the start of the header: 64 header bytes and 16 fixed body bytes
  // make 80, or 0x50. A body under 16 bytes fails this check instead of being read past its end.
  EXPECT_EQ(body.size() >= 16 ? body[2] : 0, 0x50);  // DataOffset
  const Bytes& payload = a.response.payload;
  // handle_read leaves the body at its fixed part and sends the data as payload. Joining the two
  // keeps the tests independent of that split.
  return body.size() >= 16 ? std::string(body.begin() + 16, body.end()) + std::string(payload.begin(), payload.end())
                           : std::string();
}

uint32_t write_count(const HandlerRig::Answer& a) {
  const Bytes& b = a.response.body;
  // The count is little-endian in bytes 4 to 7, so 02 00 00 00 gives 2. Each byte is widened
  // before its shift, which keeps the top byte out of a signed int's sign bit. A shorter body
  // gives 0.
  return b.size() >= 8 ? uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24 : 0;
}

TEST_F(ReadWriteTest, ReadAnswersTheBytesOfAGrantedOpenAndRefusesWhatItMayNotAsk) {
  const uint32_t max_read = rig_.first().conn->max_read.load();
  // What the request names. UnknownSession goes with an oversized length: STATUS_INVALID_PARAMETER
  // in answer shows that the length is checked before any lookup.
  enum class Target { Open, ClosedOpen, MissingFileId, OtherHalfDiffers, UnknownSession };
  struct Case {
    const char* name;
    uint32_t granted;
    Target target;
    uint64_t offset;
    uint32_t length;
    uint32_t status;
    std::string data;
    // Zero means the handler itself refused; one means the request got as far as the handle, even
    // if the answer is an error.
    int backend_calls;
    bool warns = false;
  };
  // At kLastPosition - 1 a length of 1 just fits, so the backend is asked and has nothing there,
  // which becomes the end of the file. At kLastPosition + 1 even a length of 0 is refused, by the
  // offset alone. The read of length 0 at offset 10 is also empty, but succeeds because it asked
  // for nothing.
  const Case cases[] = {
      {"a read-data open reads", 0x1, Target::Open, 2, 4, STATUS_SUCCESS, "2345", 1},
      {"an execute-only open reads", 0x20, Target::Open, 0, 3, STATUS_SUCCESS, "012", 1},
      {"fewer bytes at the end of the file", 0x1, Target::Open, 8, 100, STATUS_SUCCESS, "89", 1},
      {"max_read itself is allowed", 0x1, Target::Open, 0, max_read, STATUS_SUCCESS, "0123456789", 1},
      {"max_read + 1 is refused before the session is looked up", 0x1, Target::UnknownSession, 0, max_read + 1,
       STATUS_INVALID_PARAMETER, "", 0},
      {"a range past the last byte position", 0x1, Target::Open, kLastPosition, 2, STATUS_INVALID_PARAMETER, "", 0},
      {"an offset past the last byte position", 0x1, Target::Open, kLastPosition + 1, 0, STATUS_INVALID_PARAMETER, "",
       0},
      {"a range ending at the last byte position reaches the backend", 0x1, Target::Open, kLastPosition - 1, 1,
       STATUS_END_OF_FILE, "", 1},
      {"nothing at the end of the file", 0x1, Target::Open, 10, 1, STATUS_END_OF_FILE, "", 1},
      {"a length of 0 succeeds with no bytes", 0x1, Target::Open, 10, 0, STATUS_SUCCESS, "", 1},
      {"an open without read or execute access", 0x6, Target::Open, 0, 1, STATUS_ACCESS_DENIED, "", 0, true},
      {"an open already closed", 0x1, Target::ClosedOpen, 0, 1, STATUS_FILE_CLOSED, "", 0},
      {"a FileId the tree never gave", 0x1, Target::MissingFileId, 0, 1, STATUS_FILE_CLOSED, "", 0},
      {"a FileId whose halves differ", 0x1, Target::OtherHalfDiffers, 0, 1, STATUS_FILE_CLOSED, "", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_->reads = 0;
    testing::LogCapture log;
    FileId file = add_open(c.granted, c.target == Target::ClosedOpen);
    if (c.target == Target::MissingFileId) file = kMissing;
    // The persistent half still belongs to a live open, so the refusal shows that the volatile
    // half is compared too.
    if (c.target == Target::OtherHalfDiffers) file = FileId{file.persistent, file.volatile_ + 1000};
    auto a = send(Command::Read, read_body(file, c.offset, c.length), kTreeId,
                  c.target == Target::UnknownSession ? std::optional<uint64_t>(sid_ + 100) : std::nullopt);
    EXPECT_EQ(a.response.status, c.status);
    // read_data checks the data offset itself and would fail on an error body, so it is called for
    // successes alone.
    if (c.status == STATUS_SUCCESS) { EXPECT_EQ(read_data(a), c.data); }
    EXPECT_EQ(calls_->total(), c.backend_calls);
    // The text includes the mask, so it matches the one warning case, granted 0x6. A new case that
    // warns with another mask needs its own text here.
    EXPECT_EQ(log.count("READ refused: the open was not granted read access granted=0x6"), c.warns ? 1u : 0u);
  }
}

TEST_F(ReadWriteTest, ReadGivingFewerBytesThanTheMinimumCountIsTheEndOfTheFile) {
  struct Case {
    const char* name;
    uint64_t offset;
    uint32_t length;
    uint32_t minimum_count;
    uint32_t status;
    std::string data;
  };
  // The read at offset 9 gets "9", one byte against a minimum of 2, and is the end of the file. At
  // offset 10 with length 0, a minimum of 1 fails because 0 is less than 1, while a minimum of 0
  // passes.
  const Case cases[] = {
      {"the minimum met exactly", 0, 5, 5, STATUS_SUCCESS, "01234"},
      {"the minimum met short of the length", 8, 100, 2, STATUS_SUCCESS, "89"},
      {"one byte short of the minimum", 9, 1, 2, STATUS_END_OF_FILE, ""},
      {"a minimum over the length", 0, 5, 10, STATUS_END_OF_FILE, ""},
      {"a zero-length read at the end with a minimum", 10, 0, 1, STATUS_END_OF_FILE, ""},
      {"a zero-length read at the end without one", 10, 0, 0, STATUS_SUCCESS, ""},
  };
  const FileId file = add_open(0x1);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto a = send(Command::Read, read_body(file, c.offset, c.length, c.minimum_count));
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS) { EXPECT_EQ(read_data(a), c.data); }
  }
  // Bytes a backend over-delivers are cut off before they are counted against the minimum.
  calls_->extra = 3;
  // The backend gives "9+++", four bytes, cut to one before the comparison with 2. Comparing first
  // would let 4 pass the minimum and answer success.
  EXPECT_EQ(send(Command::Read, read_body(file, 9, 1, 2)).response.status, STATUS_END_OF_FILE);
}

TEST_F(ReadWriteTest, ReadCutsOffWhatABackendGivesBeyondTheLengthAndWarnsOnce) {
  testing::LogCapture log;
  calls_->extra = 3;
  const FileId file = add_open(0x1);
  // Two over-delivering reads on one connection: "0123+++" is cut to "0123" and "01+++" to "01".
  // The second finds the connection's warned flag already set, so the log holds one line for both.
  for (uint32_t length : {4u, 2u}) {
    auto a = send(Command::Read, read_body(file, 0, length));
    EXPECT_EQ(a.response.status, STATUS_SUCCESS);
    EXPECT_EQ(read_data(a), std::string("0123").substr(0, length));
  }
  EXPECT_EQ(log.count("WARN READ: the backend returned more bytes than asked for"), 1u);
}

TEST_F(ReadWriteTest, ReadAnswersTheBackendsFailureWithItsStatus) {
  backend_->script().fail(BackendOp::Read, SmbError(SmbError::Offline));
  auto a = send(Command::Read, read_body(add_open(0x1), 0, 4));
  EXPECT_EQ(a.response.status, 0xC000023Du);
}

TEST_F(ReadWriteTest, WriteHandsTheBytesToAGrantedOpenOnAWritableTreeOnly) {
  const uint32_t max_write = rig_.first().conn->max_write.load();
  // ReadOnlyTreeMissingFileId is wrong in two ways at once. STATUS_ACCESS_DENIED, not
  // STATUS_FILE_CLOSED, shows that the tree's writable flag is checked before the open is looked
  // up.
  enum class Target { Open, ClosedOpen, MissingFileId, ReadOnlyTreeMissingFileId, UnknownSession };
  struct Case {
    const char* name;
    uint32_t granted;
    Target target;
    uint64_t offset;
    std::string data;
    std::optional<uint32_t> length;  // none: the data's size
    uint32_t status;
    uint32_t count;
    std::string after;
    int backend_calls;
    bool warns = false;
  };
  // One byte at 0xFFFFFFF0000 would end past the largest file, as no room is left there, and is
  // refused. No bytes at five past it are let through and reach the backend, which leaves the file
  // alone. A declared length of 4 over three bytes fails in the parser, while a length of 2 over
  // "abcd" writes "ab".
  const Case cases[] = {
      {"a write-data open writes", 0x2, Target::Open, 2, "ab", {}, STATUS_SUCCESS, 2, "01ab456789", 1},
      {"an append-only open writes", 0x4, Target::Open, 10, "xy", {}, STATUS_SUCCESS, 2, "0123456789xy", 1},
      {"only `length` bytes of the body are written", 0x2, Target::Open, 0, "abcd", 2, STATUS_SUCCESS, 2,
       "ab23456789", 1},
      {"a length of 0 writes nothing", 0x2, Target::Open, 0, "", {}, STATUS_SUCCESS, 0, "0123456789", 1},
      {"max_write + 1 is refused before the session is looked up", 0x2, Target::UnknownSession, 0, "a", max_write + 1,
       STATUS_INVALID_PARAMETER, 0, "0123456789", 0},
      {"data shorter than its length", 0x2, Target::Open, 0, "abc", 4, STATUS_INVALID_PARAMETER, 0, "0123456789", 0},
      {"a range past the last byte position", 0x2, Target::Open, kLastPosition, "ab", {}, STATUS_INVALID_PARAMETER, 0,
       "0123456789", 0},
      {"a byte past the largest file a share keeps", 0x2, Target::Open, 0xFFFFFFF0000ULL, "a", {},
       STATUS_INVALID_PARAMETER, 0, "0123456789", 0},
      {"no bytes past the largest file a share keeps reach the backend", 0x2, Target::Open, 0xFFFFFFF0000ULL + 5, "",
       {}, STATUS_SUCCESS, 0, "0123456789", 1},
      {"a read-only tree refuses before its FileId is looked at", 0x2, Target::ReadOnlyTreeMissingFileId, 0, "ab", {},
       STATUS_ACCESS_DENIED, 0, "0123456789", 0},
      {"an open without write or append access", 0x21, Target::Open, 0, "ab", {}, STATUS_ACCESS_DENIED, 0,
       "0123456789", 0, true},
      {"an open already closed", 0x2, Target::ClosedOpen, 0, "ab", {}, STATUS_FILE_CLOSED, 0, "0123456789", 0},
      {"a FileId the tree never gave", 0x2, Target::MissingFileId, 0, "ab", {}, STATUS_FILE_CLOSED, 0, "0123456789",
       0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Earlier cases change the file, the first one to "01ab456789", so each case starts by
    // restoring it.
    folder_.write("data", "0123456789");
    calls_->writes = 0;
    testing::LogCapture log;
    FileId file = add_open(c.granted, c.target == Target::ClosedOpen);
    uint32_t tree_id = kTreeId;
    if (c.target == Target::MissingFileId) file = kMissing;
    if (c.target == Target::ReadOnlyTreeMissingFileId) file = kMissing, tree_id = kReadOnlyTreeId;
    auto a = send(Command::Write, write_body(file, c.offset, c.data, 0, c.length), tree_id,
                  c.target == Target::UnknownSession ? std::optional<uint64_t>(sid_ + 100) : std::nullopt);
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS) { EXPECT_EQ(write_count(a), c.count); }
    // Compared for refused writes too, where the file must be untouched.
    EXPECT_EQ(contents(), c.after);
    EXPECT_EQ(calls_->total(), c.backend_calls);
    EXPECT_EQ(log.count("WRITE refused: the open was not granted write access granted=0x21"), c.warns ? 1u : 0u);
  }
}

TEST_F(ReadWriteTest, WriteThroughFlushesAndReportsAFlushFailureOverTheWrittenBytes) {
  struct Case {
    const char* name;
    uint32_t flags;
    std::optional<SmbError> flush_fault;
    std::optional<SmbError> write_fault;
    uint32_t status;
    int flushes;
    std::string after;
  };
  // When the flush fails the client gets the error although "ab" is already in the file: the
  // handler does not undo the write. When the write fails the handler returns before its flush
  // step, so no flush is counted.
  const Case cases[] = {
      {"a plain write does not flush", 0, {}, {}, STATUS_SUCCESS, 0, "ab23456789"},
      {"a write-through write flushes", kWriteFlagWriteThrough, {}, {}, STATUS_SUCCESS, 1, "ab23456789"},
      {"its flush failure is reported", kWriteFlagWriteThrough, SmbError(SmbError::DiskFull), {}, 0xC000007F, 1,
       "ab23456789"},
      {"a failed write is not flushed", kWriteFlagWriteThrough, {}, SmbError(SmbError::DiskFull), 0xC000007F, 0,
       "0123456789"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    folder_.write("data", "0123456789");
    calls_->flushes = 0;
    // Both faults are cleared before this case's own are set, so none carries over from the case
    // before.
    backend_->script().clear(BackendOp::Flush);
    backend_->script().clear(BackendOp::Write);
    if (c.flush_fault) backend_->script().fail(BackendOp::Flush, *c.flush_fault);
    if (c.write_fault) backend_->script().fail(BackendOp::Write, *c.write_fault);
    auto a = send(Command::Write, write_body(add_open(0x2), 0, "ab", c.flags));
    EXPECT_EQ(a.response.status, c.status);
    EXPECT_EQ(calls_->flushes, c.flushes);
    EXPECT_EQ(contents(), c.after);
  }
}

TEST_F(ReadWriteTest, FlushAsksTheHandleOfAnyOpenMarksASaveAndReportsItsFailure) {
  enum class Target { Open, ClosedOpen, MissingFileId, ShortBody };
  struct Case {
    const char* name;
    uint32_t granted;
    Target target;
    std::optional<SmbError> fault;
    uint32_t status;
    int flushes;
    // Whether the request was marked as landing a save. The mark is set before the backend's
    // flush, so it stays set when that flush fails, and is not set when the open has no handle.
    bool committing;
    bool delete_on_close = false;
    bool anonymous = false;
  };
  // The open granted 0x80 has neither read nor write bits and still flushes, because handle_flush
  // checks the handle but not the mask.
  const Case cases[] = {
      {"a kept file's flush lands a save", 0x2, Target::Open, {}, STATUS_SUCCESS, 1, true},
      {"a file deleted at close flushes without landing a save", 0x2, Target::Open, {}, STATUS_SUCCESS, 1, false, true},
      {"a handle without identity flushes without landing a save", 0x2, Target::Open, {}, STATUS_SUCCESS, 1, false,
       false, true},
      {"an open without any data access flushes too", 0x80, Target::Open, {}, STATUS_SUCCESS, 1, true},
      {"the handle's failure is reported", 0x2, Target::Open, SmbError(SmbError::Io), 0xC000009C, 1, true},
      {"an open already closed", 0x2, Target::ClosedOpen, {}, STATUS_FILE_CLOSED, 0, false},
      {"a FileId the tree never gave", 0x2, Target::MissingFileId, {}, STATUS_FILE_CLOSED, 0, false},
      {"a body too short for its FileId", 0x2, Target::ShortBody, {}, STATUS_INVALID_PARAMETER, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    calls_->flushes = 0;
    calls_->anonymous = c.anonymous;
    backend_->script().clear(BackendOp::Flush);
    if (c.fault) backend_->script().fail(BackendOp::Flush, *c.fault);
    FileId file = add_open(c.granted, c.target == Target::ClosedOpen, c.delete_on_close);
    if (c.target == Target::MissingFileId) file = kMissing;
    Bytes body = flush_body(file);
    // Sixteen bytes end before the FileId does, so parsing fails and no open is looked up.
    if (c.target == Target::ShortBody) body.resize(16);
    auto a = send(Command::Flush, body);
    EXPECT_EQ(a.response.status, c.status);
    if (c.status == STATUS_SUCCESS) { EXPECT_EQ(a.response.body, (Bytes{4, 0, 0, 0})); }
    EXPECT_EQ(calls_->flushes, c.flushes);
    EXPECT_EQ(a.committing, c.committing);
  }
}

}  // namespace
}  // namespace pelk::smb
