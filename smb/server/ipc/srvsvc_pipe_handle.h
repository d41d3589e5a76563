// SrvsvcPipeHandle: an open of the share-list pipe on IPC$. What is written to it is one PDU,
// answered at once by `srvsvc::process`; the answer waits for the client's reads, and each write
// replaces an answer not yet read. A pipe transaction answers the first message of its answer
// at most as long as the output allowed and leaves the rest for reads. Offsets are ignored.
// Thread-safe: the pending answer sits behind the handle's own asynchronous mutex; the share
// lister is called without it held.
#pragma once

#include "smb/protocol/rpc/process.h"
#include "smb/server/backend/handle.h"
#include "smb/server/ipc/pipe_io.h"
#include "smb/server/runtime/async_locked.h"

namespace pelk::smb {

inline constexpr std::string_view kSrvsvcPipeName = "srvsvc";

class SrvsvcPipeHandle final : public Handle {
 public:
  explicit SrvsvcPipeHandle(srvsvc::ShareLister shares) : shares_(std::move(shares)) {}

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override;
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override;
  SmbTask<PipeAnswer> transceive(uint64_t offset, Bytes input, uint32_t max_output) override;
  SmbTask<void> flush() override { co_return SmbResult<void>{}; }
  SmbTask<DirEntry> stat() override;
  SmbTask<void> set_times(FileTimes) override { co_return SmbResult<void>{}; }
  SmbTask<void> truncate(uint64_t) override { co_return SmbResult<void>{}; }
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override;

 protected:
  SmbTask<void> on_close() override { co_return SmbResult<void>{}; }

 private:
  srvsvc::ShareLister shares_;
  AsyncLocked<PipeIo> io_;
};

}  // namespace pelk::smb
