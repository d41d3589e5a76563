// The address a unix socket path is bound or connected under. Linux's sun_path holds 107 bytes
// and a terminator; a longer path is reached through a handle on its folder, as
// /proc/self/fd/{handle}/{name}, so nothing changes the working directory of a process whose
// other threads resolve relative paths.
#pragma once

#include <sys/socket.h>
#include <sys/un.h>

#include <string>

#include "platform/result.h"

namespace pelk::listener {

inline constexpr size_t kSunPathBytes = sizeof(sockaddr_un::sun_path) - 1;  // 107

struct AddressError {
  int code = 0;  // errno when the system refused, 0 when the path cannot be addressed at all
  std::string text;
};

class UnixAddress {
 public:
  // Fails with "{path} is {n} bytes and sun_path holds 107; ..." when neither the path nor its
  // file name fits, and with the system's error when its folder cannot be opened.
  static Result<UnixAddress, AddressError> of(const std::string& path);

  UnixAddress(UnixAddress&& other) noexcept;
  UnixAddress& operator=(UnixAddress&&) = delete;
  ~UnixAddress();

  // What goes into sun_path; differs from the path only when the path is too long.
  const std::string& text() const { return text_; }
  bool through_folder() const { return folder_fd_ >= 0; }
  sockaddr_un sockaddr() const;
  socklen_t length() const;

 private:
  UnixAddress(std::string text, int folder_fd) : text_(std::move(text)), folder_fd_(folder_fd) {}
  std::string text_;
  int folder_fd_ = -1;
};

// Connects a new stream socket to the socket at path; the descriptor, or the errno.
Result<int, AddressError> connect_unix(const std::string& path);

}  // namespace pelk::listener
