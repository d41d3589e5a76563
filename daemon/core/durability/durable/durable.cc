/*
 * Hands the platform's file helpers one flush function, cache::flush_to_platter, so writes,
 * removals and settling all flush the same way.
 */
#include "daemon/core/durability/durable/durable.h"

#include <unistd.h>

#include "daemon/core/cache/flush.h"
#include "platform/files.h"

namespace pelk::durable {

IoResult<void> write(const std::string& path, std::string_view bytes) {
  return platform::replace_file(path, bytes, 0600, cache::flush_to_platter);
}

IoResult<void> remove(const std::string& path) {
  // A file that does not exist is an error too, not a quiet success.
  if (::unlink(path.c_str()) != 0) return Err(IoError::last("remove " + path));
  // The file is already gone here, so an error from this point on concerns only the flush.
  auto f = platform::flush_folder(platform::folder_of(path), cache::flush_to_platter);
  if (!f) {
    return Err(IoError{f.error().code, "removed " + path + ", but its folder could not be flushed (" +
                                           f.error().text + "), so a power cut can bring it back"});
  }
  return {};
}

IoResult<void> settle(const std::string& path) { return platform::settle_file(path, cache::flush_to_platter); }

}  // namespace pelk::durable
