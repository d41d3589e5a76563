/*
 * Turns pipe writes into RPC answers: write() and transceive() run their input through
 * srvsvc::process and store the resulting PDUs, from which read() takes one piece of one message.
 */
#include "smb/server/ipc/srvsvc_pipe_handle.h"

#include "smb/protocol/filetime.h"

namespace pelk::smb {

SmbTask<Bytes> SrvsvcPipeHandle::read(uint64_t, uint32_t length) {
  auto io = co_await io_.lock();
  co_return io->take(length).output;
}

SmbTask<uint32_t> SrvsvcPipeHandle::write(uint64_t, std::span<const uint8_t> bytes) {
  std::vector<Bytes> answer = srvsvc::process(bytes, shares_);
  auto io = co_await io_.lock();
  io->replace(std::move(answer));
  co_return static_cast<uint32_t>(bytes.size());
}

SmbTask<PipeAnswer> SrvsvcPipeHandle::transceive(uint64_t, Bytes input, uint32_t max_output) {
  std::vector<Bytes> answer = srvsvc::process(input, shares_);
  auto io = co_await io_.lock();
  // Storing and taking under one lock keeps another write from replacing the answer in between.
  io->replace(std::move(answer));
  co_return io->take(max_output);
}

SmbTask<DirEntry> SrvsvcPipeHandle::stat() {
  const uint64_t now = now_filetime();
  DirEntry entry;
  entry.name = std::string(kSrvsvcPipeName);
  // A single clock reading keeps the four times equal.
  entry.created = entry.accessed = entry.written = entry.changed = now;
  co_return entry;
}

SmbTask<std::vector<DirEntry>> SrvsvcPipeHandle::list_dir(std::optional<std::string>) {
  co_return Err(SmbError(SmbError::NotSupported));
}

}  // namespace pelk::smb
