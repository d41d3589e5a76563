// Handle: one open file, folder, named stream or pipe, as the backend's `open` gives it. The open
// record owns it; `close` and `close_on_teardown` consume it, so nothing follows them. Requests
// running at the same time on one connection may call one handle's operations together:
// implementations guard their own state and may be called from any thread of the runtime.
// Waiting operations are coroutines on the server's runtime; a borrowed argument (the bytes of
// `write`) must stay alive until the operation's awaitable has completed.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "smb/protocol/path.h"
#include "smb/protocol/reader.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/backend/records.h"

namespace pelk::smb {

template <class T>
using SmbTask = asio::awaitable<SmbResult<T>>;
// An optional operation: none means it does not apply and the caller takes its fallback.
template <class T>
using OptionalSmbTask = asio::awaitable<std::optional<SmbResult<T>>>;

// What a pipe transaction answers: the first bytes of the pipe's answer, at most the largest output
// the request allows, and whether more of that answer is left behind for READs on the pipe (the
// IOCTL then answers STATUS_BUFFER_OVERFLOW with these bytes).
struct PipeAnswer {
  Bytes output;
  bool more = false;
};

class Handle {
 public:
  virtual ~Handle() = default;

  // Up to `length` bytes at `offset`; fewer at the end of the file.
  virtual SmbTask<Bytes> read(uint64_t offset, uint32_t length) = 0;
  virtual SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) = 0;
  // The same with the bytes handed over; by default `write` of them.
  virtual SmbTask<uint32_t> write_owned(uint64_t offset, Bytes bytes);
  virtual SmbTask<void> flush() = 0;
  virtual SmbTask<DirEntry> stat() = 0;
  virtual SmbTask<void> set_times(FileTimes times) = 0;
  virtual SmbTask<void> truncate(uint64_t end_of_file) = 0;
  // The folder's entries; `pattern` is none for "*" and for an empty pattern.
  virtual SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) = 0;
  // A pipe's request and answer; by default `write_owned` of the input at `offset`, then `read` at
  // offset 0 of up to `max_output` bytes, with nothing said to remain (such a handle cannot tell).
  virtual SmbTask<PipeAnswer> transceive(uint64_t offset, Bytes input, uint32_t max_output);
  // The named streams; by default none.
  virtual SmbTask<std::vector<StreamInfo>> list_streams();
  // The backend's stable id of the open item; a CLOSE of a handle with one (and without
  // delete-on-close) is committing. None by default.
  virtual std::optional<uint64_t> identity() const { return std::nullopt; }
  // When the open was made, in ms since 1970 (0 by default); passed back to unlink_id.
  virtual uint64_t opened_at() const { return 0; }
  // Without waiting: whether the item may be deleted, or renamed to `target`. Ok by default.
  virtual SmbResult<void> may_delete() const { return {}; }
  virtual SmbResult<void> may_rename(const SmbPath& target) const;
  // A server-side copy of the item with identity `source` into this open: the bytes copied, or
  // none when the handle does not copy this way (the default).
  virtual OptionalSmbTask<uint64_t> copy_from(uint64_t source);

  // Ends the open; the handle is gone afterwards whatever the answer.
  static SmbTask<void> close(std::unique_ptr<Handle> handle);
  // Ends the open because its tree or session went away; by default the close, its answer ignored.
  static asio::awaitable<void> close_on_teardown(std::unique_ptr<Handle> handle);

 protected:
  virtual SmbTask<void> on_close() = 0;
  virtual asio::awaitable<void> on_close_on_teardown();
};

}  // namespace pelk::smb
