/*
 * Reads a four-byte header, checks it and then reads the body it declares, in one coroutine that
 * returns each outcome as a FrameReadResult. Socket errors land in ec instead of being thrown, so
 * ec is checked after each read, before the bytes are used.
 */
#include "smb/server/connection/frame_reader.h"

#include <array>

#include <asio/error.hpp>
#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>

#include "smb/protocol/proto_error.h"

namespace pelk::smb {
namespace {

IoError io_error_of(const asio::error_code& ec, std::string_view what) {
  return IoError{ec.value(), std::string(what) + ": " + ec.message()};
}

}  // namespace

asio::awaitable<FrameReadResult> read_one_frame(asio::ip::tcp::socket& socket, size_t limit) {
  std::array<uint8_t, 4> head{};
  asio::error_code ec;
  const size_t got = co_await asio::async_read(socket, asio::buffer(head), asio::redirect_error(asio::use_awaitable, ec));
  // The end of the stream is also reported after one to three header bytes, so the count is what
  // tells a clean close from a cut header.
  if (ec == asio::error::eof && got == 0) co_return FrameReadResult{FrameReadResult::Closed{}};
  if (ec == asio::error::eof) co_return FrameReadResult{IoError::other("end of stream inside a frame header")};
  if (ec) co_return FrameReadResult{io_error_of(ec, "read frame header")};
  if (head[0] != 0x00) {
    co_return FrameReadResult{IoError::other(ProtoError::malformed(kBadTypeByteText).display())};
  }
  // A big-endian 24-bit length: 00 01 00 01 gives 65537.
  const size_t length = size_t(head[1]) << 16 | size_t(head[2]) << 8 | size_t(head[3]);
  // The refused body stays unread, so the socket no longer stands at a frame boundary.
  if (length > limit) co_return FrameReadResult{FrameReadResult::Oversized{length, limit}};
  Bytes body(length);
  if (length > 0) {
    co_await asio::async_read(socket, asio::buffer(body), asio::redirect_error(asio::use_awaitable, ec));
    if (ec == asio::error::eof) co_return FrameReadResult{IoError::other("end of stream inside a frame")};
    if (ec) co_return FrameReadResult{io_error_of(ec, "read frame body")};
  }
  co_return FrameReadResult{FrameReadResult::Frame{std::move(body)}};
}

}  // namespace pelk::smb
