// Positional file work on a scratch copy's descriptor: whole writes at an offset and the copy's
// length. Several operations of one handle may use one descriptor at once; nothing here moves its
// file position.
//
// Thread-safety: plain functions.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/io_error.h"
#include "smb/protocol/smb_error.h"

namespace pelk::smb::adapter {

// Writes every byte at offset, retrying short writes and EINTR.
IoResult<void> pwrite_all(int fd, std::span<const uint8_t> bytes, uint64_t offset, std::string_view path);
IoResult<uint64_t> file_length(int fd, std::string_view path);
// A local file failure as a handle answers it: DiskFull for a full disk, Io for the rest.
SmbError local_error(const IoError& error);

}  // namespace pelk::smb::adapter
