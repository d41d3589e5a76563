/*
 * Turns errno values into IoError sentences and answers which kind of failure a code stands for.
 */
#include "platform/io_error.h"

#include <cerrno>
#include <cstring>

namespace pelk {

IoError IoError::from_errno(std::string_view what, int code) {
  std::string text(what);
  text += ": ";
  text += std::strerror(code);
  return IoError{code, std::move(text)};
}

// errno is read here, before from_errno allocates strings that could change it.
IoError IoError::last(std::string_view what) { return from_errno(what, errno); }

bool IoError::is_not_found() const { return code == ENOENT; }
bool IoError::is_out_of_space() const { return code == ENOSPC; }

}  // namespace pelk
