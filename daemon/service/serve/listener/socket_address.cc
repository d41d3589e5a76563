/*
 * Turns a unix socket path into the sockaddr the system calls take, and connects to it.
 * UnixAddress::of picks the text for sun_path, opening a handle on the folder when the path is
 * over 107 bytes; sockaddr and length then pack that text. The text names the handle by its
 * number, so the UnixAddress must outlive the bind or connect that uses it.
 */
#include "daemon/service/serve/listener/socket_address.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>

namespace pelk::listener {

Result<UnixAddress, AddressError> UnixAddress::of(const std::string& path) {
  if (path.size() <= kSunPathBytes) return UnixAddress(path, -1);
  const std::string head = path + " is " + std::to_string(path.size()) + " bytes and sun_path holds " +
                           std::to_string(kSunPathBytes) + "; ";
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos || slash == 0 || slash + 1 == path.size()) {
    return Err(AddressError{0, head + "it names no directory to bind from"});
  }
  const std::string folder = path.substr(0, slash);
  const std::string name = path.substr(slash + 1);
  // The handle's number is not known before the folder is opened; the longest it can be decides.
  if (std::string("/proc/self/fd/2147483647/").size() + name.size() > kSunPathBytes) {
    // The prefix above is 25 bytes, so a name of 82 bytes still fits and one of 83 ends here.
    return Err(AddressError{0, head + "its file name alone does not fit either"});
  }
  int fd = ::open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return Err(AddressError{errno, folder + ": " + std::strerror(errno)});
  return UnixAddress("/proc/self/fd/" + std::to_string(fd) + "/" + name, fd);
}

UnixAddress::UnixAddress(UnixAddress&& other) noexcept
    : text_(std::move(other.text_)), folder_fd_(other.folder_fd_) {
  // The handle now has one owner; otherwise both destructors would close the same number.
  other.folder_fd_ = -1;
}

UnixAddress::~UnixAddress() {
  if (folder_fd_ >= 0) ::close(folder_fd_);
}

sockaddr_un UnixAddress::sockaddr() const {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  // UnixAddress::of caps the text at 107 bytes, so the zeroed array still supplies the terminator.
  std::memcpy(addr.sun_path, text_.data(), text_.size());
  return addr;
}

socklen_t UnixAddress::length() const {
  // The terminator counts: on Linux a 14-byte text gives 2 + 14 + 1 = 17.
  return static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + text_.size() + 1);
}

Result<int, AddressError> connect_unix(const std::string& path) {
  auto address = UnixAddress::of(path);
  if (!address) return std::move(address).failure();
  int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return Err(AddressError{errno, std::string("socket: ") + std::strerror(errno)});
  const sockaddr_un addr = address->sockaddr();
  if (::connect(fd, reinterpret_cast<const struct sockaddr*>(&addr), address->length()) != 0) {
    // close may overwrite errno, so it is kept first.
    int code = errno;
    ::close(fd);
    return Err(AddressError{code, "connect " + path + ": " + std::strerror(code)});
  }
  return fd;
}

}  // namespace pelk::listener
