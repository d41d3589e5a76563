/*
 * Supplies the defaults of the operations a handle may leave out, building the composite ones from
 * the required read, write and on_close.
 */
#include "smb/server/backend/handle.h"

namespace pelk::smb {

// The bytes live in this coroutine's frame until the awaited write completes, which keeps the
// borrowed span valid.
SmbTask<uint32_t> Handle::write_owned(uint64_t offset, Bytes bytes) { co_return co_await write(offset, bytes); }

SmbTask<PipeAnswer> Handle::transceive(uint64_t offset, Bytes input, uint32_t max_output) {
  // A failed write ends the transaction before anything is read.
  auto wrote = co_await write_owned(offset, std::move(input));
  if (!wrote.ok()) co_return std::move(wrote).failure();
  auto answer = co_await read(0, max_output);
  if (!answer.ok()) co_return std::move(answer).failure();
  co_return PipeAnswer{std::move(answer).value(), false};
}

SmbTask<std::vector<StreamInfo>> Handle::list_streams() { co_return std::vector<StreamInfo>{}; }

SmbResult<void> Handle::may_rename(const SmbPath&) const { return {}; }

OptionalSmbTask<uint64_t> Handle::copy_from(uint64_t) { co_return std::nullopt; }

// The parameter owns the handle while on_close runs, so it outlives the wait.
SmbTask<void> Handle::close(std::unique_ptr<Handle> handle) { co_return co_await handle->on_close(); }

asio::awaitable<void> Handle::close_on_teardown(std::unique_ptr<Handle> handle) {
  co_await handle->on_close_on_teardown();
}

asio::awaitable<void> Handle::on_close_on_teardown() { (void)co_await on_close(); }

}  // namespace pelk::smb
