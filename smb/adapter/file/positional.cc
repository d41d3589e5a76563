/*
 * Loops over pwrite until all bytes are down, reads a length with fstat, and turns local failures
 * into SMB answers.
 */
#include "smb/adapter/file/positional.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace pelk::smb::adapter {

IoResult<void> pwrite_all(int fd, std::span<const uint8_t> bytes, uint64_t offset, std::string_view path) {
  size_t done = 0;
  while (done < bytes.size()) {
    // A 10-byte write at 100 that stops after 4 bytes goes on with 6 bytes at 104.
    const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::last("write " + std::string(path)));
    }
    // No progress counts as an I/O error; retrying it could loop forever.
    if (n == 0) return Err(IoError::from_errno("write " + std::string(path), EIO));
    done += static_cast<size_t>(n);
  }
  return {};
}

IoResult<uint64_t> file_length(int fd, std::string_view path) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Err(IoError::last("stat " + std::string(path)));
  return static_cast<uint64_t>(st.st_size);
}

SmbError local_error(const IoError& error) {
  return error.is_out_of_space() ? SmbError(SmbError::DiskFull) : SmbError::io(error);
}

}  // namespace pelk::smb::adapter
