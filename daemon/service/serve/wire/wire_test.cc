/*
 * Checks the frame, body, record and reply code with real descriptors and in-memory bodies. The
 * frame tests write raw bytes or whole frames into one end of a socket pair or pipe and read the
 * other, with a second thread where the data is more than the socket holds. The text and record
 * tests write with the put functions, read back through Body and check that nothing is left over.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <thread>
#include <string>

#include "daemon/service/serve/wire/body.h"
#include "daemon/service/serve/wire/frame.h"
#include "daemon/service/serve/wire/put.h"
#include "daemon/service/serve/wire/records.h"
#include "daemon/service/serve/wire/reply.h"
#include "testing/peak_memory.h"

namespace pelk::wire {
namespace {

// Two connected stream sockets owned for the length of a test. A test that closes an end early
// sets it to -1, which the destructor skips; closing the same number twice could hit a descriptor
// opened since.
struct SocketPair {
  int a = -1, b = -1;
  SocketPair() {
    int fds[2];
    // EXPECT, because a fatal ASSERT returns from its function and cannot be used in a
    // constructor.
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    a = fds[0];
    b = fds[1];
  }
  ~SocketPair() {
    if (a >= 0) ::close(a);
    if (b >= 0) ::close(b);
  }
  // Blocks until the socket has taken every byte, so a large send needs a reader on another
  // thread. A failed ASSERT here leaves only send, not the calling test.
  void send(const Bytes& bytes) const { ASSERT_EQ(::write(a, bytes.data(), bytes.size()), ssize_t(bytes.size())); }
};

// header(9, 3) gives 09 00 00 00 03. The length need not match what is sent after it, which the
// cap and memory tests rely on.
Bytes header(uint8_t kind, uint32_t length) {
  Bytes h{kind};
  put_u32(h, length);
  return h;
}

TEST(FrameTest, HeaderOverTheCapIsRefusedBeforeAnyBodyByteIsRead) {
  SocketPair s;
  Bytes bytes = header(7, kFrameCap + 1);
  bytes.push_back(0x42);  // the first body byte must still be waiting after the refusal
  s.send(bytes);
  auto frame = read_frame(s.b);
  ASSERT_FALSE(frame.ok());
  EXPECT_EQ(frame.error().kind, WireError::InvalidData);
  EXPECT_EQ(frame.error().text, "frame too large");
  uint8_t next = 0;
  EXPECT_EQ(::read(s.b, &next, 1), 1);
  EXPECT_EQ(next, 0x42);
}

TEST(FrameTest, HeaderAtTheCapIsAcceptedAndItsBodyRead) {
  SocketPair s;
  // The body is far larger than the socket's buffer, so the write finishes only while read_frame
  // drains the other end; on one thread it would hang.
  std::thread writer([&] {
    Bytes bytes = header(9, kFrameCap);
    bytes.resize(bytes.size() + kFrameCap, 0x5A);
    s.send(bytes);
  });
  auto frame = read_frame(s.b);
  // Joined before the first ASSERT, since returning from the test with a joinable thread would end
  // the process.
  writer.join();
  ASSERT_TRUE(frame.ok()) << frame.error().text;
  EXPECT_EQ(frame->kind, 9);
  EXPECT_EQ(frame->body.size(), kFrameCap);
  EXPECT_EQ(frame->body.back(), 0x5A);
}

// A peer that announces the largest body and sends a little of it: the reader holds about what
// arrived, not the announced 256 MiB.
TEST(FrameTest, AnAnnouncedBodyTakesMemoryOnlyAsItsBytesArrive) {
  SocketPair s;
  Bytes bytes = header(9, kFrameCap);
  bytes.resize(bytes.size() + 1000, 0x5A);
  s.send(bytes);
  ::close(s.a);
  s.a = -1;
  // The cap test may have left a high peak that would hide growth here, so the reset and the
  // baseline come right before the read.
  testing::PeakMemory::reset();
  const uint64_t before = testing::PeakMemory::bytes();
  ASSERT_GT(before, 0u);
  auto frame = read_frame(s.b);
  const uint64_t grew = testing::PeakMemory::bytes() - before;
  ASSERT_FALSE(frame.ok());
  EXPECT_EQ(frame.error().kind, WireError::UnexpectedEnd);
  // One small step for the thousand bytes that came: hundreds of stalled peers hold little.
  EXPECT_LT(grew, uint64_t{1} << 20);
}

TEST(FrameTest, EndsInsideAFrameAreUnexpectedEndsAndAnEmptyBodyIsAFrame) {
  {
    SocketPair s;
    // Three of the five header bytes, then end of input once the end is closed.
    s.send({4, 0, 0});
    ::close(s.a);
    s.a = -1;
    auto frame = read_frame(s.b);
    ASSERT_FALSE(frame.ok());
    EXPECT_EQ(frame.error().kind, WireError::UnexpectedEnd);
    EXPECT_TRUE(frame.error().peer_left());
  }
  {
    SocketPair s;
    // The header announces length 0, so the reader must return the frame without waiting for more
    // bytes.
    ASSERT_TRUE(write_frame(s.a, 15, {}).ok());
    auto frame = read_frame(s.b);
    ASSERT_TRUE(frame.ok());
    EXPECT_EQ(frame->kind, 15);
    EXPECT_TRUE(frame->body.empty());
  }
}

TEST(FrameTest, WriteFrameSendsABigEndianHeaderAndToAClosedPeerFailsWithoutASignal) {
  SocketPair s;
  Bytes body;
  put_u64(body, 1);
  ASSERT_TRUE(write_frame(s.a, kSuccess, body).ok());
  uint8_t got[13];
  ASSERT_EQ(::read(s.b, got, sizeof got), 13);
  // Five header bytes, the kind 80 and the length 00 00 00 08, then the eight bytes of the integer
  // 1.
  EXPECT_EQ(Bytes(got, got + 13), (Bytes{0x80, 0, 0, 0, 8, 0, 0, 0, 0, 0, 0, 0, 1}));
  ::close(s.b);
  s.b = -1;
  auto written = write_frame(s.a, kSuccess, body);  // with SIGPIPE at its default this would kill us
  ASSERT_FALSE(written.ok());
  EXPECT_TRUE(written.error().peer_left()) << written.error().text;
}

// A body many times the socket's buffer arrives whole after its header, however the sends split
// it; and a pipe, which is no socket, takes frames too.
TEST(FrameTest, AFrameLargerThanTheSocketTakesAtOnceArrivesWholeAndAPipeTakesFrames) {
  {
    SocketPair s;
    Bytes body(8u << 20);
    // i * 7 alone repeats every 256 bytes; i / 4096 shifts each 4 KiB block by one, so bytes 0 and
    // 4096 are 0 and 1, and a lost or repeated block shows.
    for (size_t i = 0; i < body.size(); ++i) body[i] = static_cast<uint8_t>(i * 7 + i / 4096);
    // Starts as an error, so the checks below pass only if the reader stored a frame.
    Result<Frame, WireError> got = Err(WireError{});
    std::thread reader([&] { got = read_frame(s.b); });
    ASSERT_TRUE(write_frame(s.a, kSuccess, body).ok());
    // The join comes before `got` is read, because the other thread writes it.
    reader.join();
    ASSERT_TRUE(got.ok()) << got.error().text;
    EXPECT_EQ(got->kind, kSuccess);
    EXPECT_TRUE(got->body == body);
  }
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  // send() fails on a pipe with ENOTSOCK, so write_frame must not depend on it alone. The 8-byte
  // frame fits the pipe's buffer, so one thread can write and then read it.
  ASSERT_TRUE(write_frame(ends[1], 15, Bytes{1, 2, 3}).ok());
  auto frame = read_frame(ends[0]);
  ::close(ends[0]);
  ::close(ends[1]);
  ASSERT_TRUE(frame.ok()) << frame.error().text;
  EXPECT_EQ(frame->kind, 15);
  EXPECT_EQ(frame->body, (Bytes{1, 2, 3}));
}

// The split text is 65,534 + 2 = 65,536 bytes, one over the limit; keeping 65,535 would leave C3
// without A9, so 65,534 remain. The name of 253 + 2 = 255 bytes fits and stays whole, though it
// ends in a continuation byte.
TEST(PutTextTest, CutsAtACharacterBoundaryWithinTheLimit) {
  const std::string e_acute = "\xC3\xA9";
  struct Case {
    std::string name;
    std::string text;
    bool is_name;
    size_t written;
  } cases[] = {
      {"short text whole", "hello", false, 5},
      {"70000 ASCII bytes to 65535", std::string(70000, 'a'), false, 65535},
      {"300-byte name to 255", std::string(300, 'n'), true, 255},
      {"name split inside a character cut before it", std::string(254, 'n') + e_acute + "x", true, 254},
      {"text split inside a character cut before it", std::string(65534, 't') + e_acute, false, 65534},
      {"name of exactly 255 whole", std::string(253, 'n') + e_acute, true, 255},
      {"empty", "", false, 0},
  };
  for (const auto& c : cases) {
    Bytes out;
    if (c.is_name) put_name(out, c.text); else put_text(out, c.text);
    Body in(out);
    // str() refuses ill-formed UTF-8, so its success already shows that no character was split.
    auto text = in.str();
    ASSERT_TRUE(text.ok()) << c.name << ": " << text.error().text;
    EXPECT_EQ(text->size(), c.written) << c.name;
    EXPECT_EQ(*text, c.text.substr(0, c.written)) << c.name;
    EXPECT_EQ(in.left(), 0u) << c.name;
  }
}

TEST(BodyTest, ShortAndIllFormedBodiesFailAndLeaveThePosition) {
  struct Case {
    std::string name;
    Bytes bytes;
    // One result type for every case, so the text cases turn their failure into a Result of an
    // integer. They call str() a second time to get it, which works because the failed first call
    // left the position alone.
    std::function<Result<uint64_t, WireError>(Body&)> read;
    std::string error;
  } cases[] = {
      {"u64 of 7 bytes", {0, 0, 0, 0, 0, 0, 1}, [](Body& b) { return b.u64(); }, "short body"},
      {"text length 5 with 3 bytes", {0, 5, 'a', 'b', 'c'},
       [](Body& b) { return b.str().ok() ? Result<uint64_t, WireError>(0) : b.str().failure(); }, "short body"},
      {"text of one length byte", {0},
       [](Body& b) { return b.str().ok() ? Result<uint64_t, WireError>(0) : b.str().failure(); }, "short body"},
      {"text 0xC3 0x28", {0, 2, 0xC3, 0x28},
       [](Body& b) { return b.str().ok() ? Result<uint64_t, WireError>(0) : b.str().failure(); }, "not utf-8"},
  };
  for (auto& c : cases) {
    Body body(c.bytes);
    auto r = c.read(body);
    ASSERT_FALSE(r.ok()) << c.name;
    EXPECT_EQ(r.error().text, c.error) << c.name;
    EXPECT_EQ(r.error().kind, WireError::InvalidData) << c.name;
    EXPECT_EQ(body.position(), 0u) << c.name;
  }
}

// Each record written and read back, with the extremes of its integers and texts that reach
// their limits, so a swapped, dropped or narrowed field shows.
TEST(RecordTest, EveryRecordRoundTrips) {
  // Eight different bytes, so a narrowed or reordered integer cannot compare equal.
  const uint64_t big = 0xFEDCBA9876543210ull;
  const std::string name255(255, 'n');
  const std::string long_text(65535, 'p');
  struct Case {
    std::string name;
    std::function<void(Bytes&)> put;
    std::function<bool(Body&)> read_matches;
    // Added up by hand from the field widths rather than taken from the writer: META is 8 + 8 + 1
    // + 2 + 255 + 32 + 1 = 307 bytes.
    size_t size;
  };
  Metadata meta{big, 2, 0x81, name255, 4, 5, 6, 7, 0xFF};
  // The euro sign is three bytes in UTF-8, so this name counts as 8 bytes and the record as 43.
  Item item{1, big, 3, 4, 0x05, "\xE2\x82\xAC euro"};
  SearchHit hit{1, 2, big, 4, 0x7F, name255};
  Version version{big, 2, 3, 4, 5, 1, "anna@machine"};
  TrashEntry trash{1, 2, 3, 4, 5, 6, 7, 3, "actor", long_text, big};
  Presence presence{0, 0, "no such file"};
  HeldFile held{"Team Drive", big, 1, 0, 1'700'000'000'123, "ada@example.com", "Studio", "a/cut.prproj"};
  Transfer transfer{"Team Drive", 1, 2, 3, big, 0x0A, "a/b/c.txt"};
  Case cases[] = {
      {"META", [&](Bytes& o) { put_metadata(o, meta); }, [&](Body& b) { auto r = read_metadata(b); return r.ok() && *r == meta; },
       8 + 8 + 1 + 2 + 255 + 8 * 4 + 1},
      {"ITEM", [&](Bytes& o) { put_item(o, item); }, [&](Body& b) { auto r = read_item(b); return r.ok() && *r == item; },
       8 * 4 + 1 + 2 + item.name.size()},
      {"HIT", [&](Bytes& o) { put_search_hit(o, hit); }, [&](Body& b) { auto r = read_search_hit(b); return r.ok() && *r == hit; },
       8 * 4 + 1 + 2 + 255},
      {"VER", [&](Bytes& o) { put_version(o, version); }, [&](Body& b) { auto r = read_version(b); return r.ok() && *r == version; },
       8 * 5 + 1 + 2 + version.actor.size()},
      {"TRASH", [&](Bytes& o) { put_trash(o, trash); }, [&](Body& b) { auto r = read_trash(b); return r.ok() && *r == trash; },
       8 * 6 + 2 + 2 + 5 + 2 + 65535 + 8},
      {"PRES", [&](Bytes& o) { put_presence(o, presence); }, [&](Body& b) { auto r = read_presence(b); return r.ok() && *r == presence; },
       1 + 8 + 2 + presence.text.size()},
      {"HELD", [&](Bytes& o) { put_held_file(o, held); }, [&](Body& b) { auto r = read_held_file(b); return r.ok() && *r == held; },
       2 + 10 + 8 + 1 + 1 + 8 + 2 + 15 + 2 + 6 + 2 + 12},
      {"XFER", [&](Bytes& o) { put_transfer(o, transfer); }, [&](Body& b) { auto r = read_transfer(b); return r.ok() && *r == transfer; },
       2 + 10 + 8 * 4 + 1 + 2 + 9},
  };
  for (const auto& c : cases) {
    Bytes out;
    c.put(out);
    EXPECT_EQ(out.size(), c.size) << c.name;
    Body in(out);
    EXPECT_TRUE(c.read_matches(in)) << c.name;
    EXPECT_EQ(in.left(), 0u) << c.name;
  }
  // The first field leads, big-endian.
  Bytes out;
  put_item(out, item);
  // A round trip would also pass if both sides were little-endian, so the raw bytes are compared:
  // id 1 must end in 01.
  EXPECT_EQ(Bytes(out.begin(), out.begin() + 8), (Bytes{0, 0, 0, 0, 0, 0, 0, 1}));
}

// 0xFA is the one status that gives Transport; the values on either side of it show that the
// others fall to AppCompat.
TEST(ReplyTest, RefusalsTakeTheirClassFromTheStatusByte) {
  struct Case {
    uint8_t status;
    ops::FailureClass expected;
  } cases[] = {{0xF9, ops::FailureClass::AppCompat}, {0xFA, ops::FailureClass::Transport},
               {0xF6, ops::FailureClass::AppCompat}};
  for (const auto& c : cases) {
    OpError e = refusal(c.status, "why");
    EXPECT_EQ(kind_of(e), c.status);
    EXPECT_EQ(class_of(e), c.expected) << int(c.status);
    EXPECT_EQ(text_of(e), "why");
  }
  OpError sentence = Sentence{"disk full", ops::FailureClass::Disk};
  EXPECT_EQ(kind_of(sentence), kErrorText);
  // text_of returns a reference into the temporary OpError made from gone(), which lives until the
  // comparison is done.
  EXPECT_EQ(text_of(gone()), "the caller is gone: a progress frame could not be written to it");
}

}  // namespace
}  // namespace pelk::wire
