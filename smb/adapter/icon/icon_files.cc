/*
 * Gives live() its two operations: one turns a stat of the path into a stamp, the other reads a
 * bounded prefix of the file. Both hand a failure back as an IoError, which icon_error_reason can
 * put into words.
 */
#include "smb/adapter/icon/icon_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/files.h"

namespace pelk::smb::adapter {
namespace {

IoResult<IconStamp> look_live(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
  return IconStamp{static_cast<int64_t>(st.st_mtim.tv_sec), static_cast<int64_t>(st.st_mtim.tv_nsec),
                   static_cast<uint64_t>(st.st_size)};
}

IoResult<std::vector<uint8_t>> read_live(const std::string& path, uint64_t most) {
  PELK_ASSIGN(platform::Fd fd, platform::open_file(path, O_RDONLY));
  std::vector<uint8_t> bytes;
  constexpr size_t kChunk = 64 * 1024;
  while (bytes.size() < most) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(kChunk, most - bytes.size()));
    const size_t at = bytes.size();
    // Grown before the read and cut back to what arrived, also after an interrupted call, so no
    // unread zeros stay in the result. With a limit of 100 KiB, full reads ask for 64 and then 36.
    bytes.resize(at + want);
    const ssize_t n = ::read(fd.get(), bytes.data() + at, want);
    if (n < 0) {
      if (errno == EINTR) {
        bytes.resize(at);
        continue;
      }
      return Err(IoError::last("read " + path));
    }
    bytes.resize(at + static_cast<size_t>(n));
    if (n == 0) break;
  }
  return bytes;
}

}  // namespace

IconFiles IconFiles::live() { return IconFiles{look_live, read_live}; }

std::string icon_error_reason(const IoError& e) { return e.code != 0 ? std::strerror(e.code) : e.text; }

}  // namespace pelk::smb::adapter
