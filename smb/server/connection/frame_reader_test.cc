/*
 * Runs read_one_frame over a loopback socket pair, one table row at a time: the client writes the
 * row's bytes and, if the row says so, ends its sending side, then the coroutine reads on the
 * server side. The kind of result is compared as a word, and its bytes, error text or lengths are
 * checked where that kind carries them.
 */
#include "smb/server/connection/frame_reader.h"

#include <gtest/gtest.h>

#include <string>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/write.hpp>

#include "smb/server/testing/run_awaitable.h"
#include "smb/server/testing/socket_pair.h"

namespace pelk::smb {
namespace {

using testing::loopback_pair;

struct Case {
  std::string name;
  Bytes sent;
  // False leaves the stream open, so a read past the sent bytes would wait instead of seeing the
  // end.
  bool close_after = true;
  size_t limit = kMaxFrameBeforeSession;
  // One of: "frame", "closed", "oversized", "error"; with the frame's bytes or the error text.
  std::string outcome;
  Bytes frame = {};
  std::string error = {};
};

std::string outcome_of(const FrameReadResult& r) {
  // The numbers follow the order of the alternatives in FrameReadResult::what; reordering that
  // variant changes these names.
  switch (r.what.index()) {
    case 0: return "frame";
    case 1: return "closed";
    case 2: return "oversized";
    default: return "error";
  }
}

TEST(ReadOneFrame, CutsFramesAndRefusesWhatItMustNotRead) {
  const std::vector<Case> cases = {
      {"a frame", {0, 0, 0, 3, 7, 8, 9}, true, 100, "frame", {7, 8, 9}},
      {"an empty frame", {0, 0, 0, 0}, true, 100, "frame", {}},
      {"a frame exactly at the limit", Bytes{0, 0, 0, 4, 1, 2, 3, 4}, true, 4, "frame", {1, 2, 3, 4}},
      {"the end between frames is clean", {}, true, 100, "closed"},
      {"a bad type byte", {0x85, 0, 0, 0}, true, 100, "error", {},
       "malformed wire frame: NetBIOS session-message type byte must be 0x00 for Direct-TCP"},
      {"the end inside the header", {0, 0}, true, 100, "error", {}, "end of stream inside a frame header"},
      {"the end inside the body", {0, 0, 0, 9, 1}, true, 100, "error", {}, "end of stream inside a frame"},
      // The body is never sent: refusing must not wait for it.
      {"a length over the limit", {0, 0x01, 0x00, 0x01}, false, 65536, "oversized"},
      {"16 MiB before login", {0, 0xFF, 0xFF, 0xFF}, false, kMaxFrameBeforeSession, "oversized"},
  };
  for (const Case& c : cases) {
    asio::io_context io;
    auto pair = loopback_pair(io);
    if (!c.sent.empty()) asio::write(pair.client, asio::buffer(c.sent));
    // Ends only the sending direction; bytes already written still arrive before the server sees
    // the end.
    if (c.close_after) pair.client.shutdown(asio::ip::tcp::socket::shutdown_send);
    std::optional<FrameReadResult> got;
    asio::co_spawn(io, [&]() -> asio::awaitable<void> { got = co_await read_one_frame(pair.server, c.limit); },
                   asio::detached);
    // Returns once the coroutine has finished; in a row left open, waiting for the body would hang
    // here.
    io.run();
    ASSERT_TRUE(got) << c.name;
    EXPECT_EQ(outcome_of(*got), c.outcome) << c.name;
    if (auto* f = std::get_if<FrameReadResult::Frame>(&got->what)) {
      EXPECT_EQ(f->bytes, c.frame) << c.name;
    }
    if (auto* e = std::get_if<IoError>(&got->what)) {
      EXPECT_EQ(e->text, c.error) << c.name;
    }
    if (auto* o = std::get_if<FrameReadResult::Oversized>(&got->what)) {
      // Taken from the row's own header bytes: 00 01 00 01 declares 65537, one over that row's
      // limit of 65536.
      const size_t declared = size_t(c.sent[1]) << 16 | size_t(c.sent[2]) << 8 | c.sent[3];
      EXPECT_EQ(o->length, declared) << c.name;
      EXPECT_EQ(o->limit, c.limit) << c.name;
    }
  }
}

}  // namespace
}  // namespace pelk::smb
