/*
 * Checks both paths, hands the work to the platform's clone or copy, then fixes the mode and
 * reports which of the two took place.
 */
#include "smb/adapter/scratch/clone.h"

#include <fcntl.h>
#include <sys/stat.h>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::smb::adapter {

IoResult<std::string> clone_or_copy(const std::string& source, const std::string& destination) {
  for (const std::string* path : {&source, &destination}) {
    // System calls stop reading a path at the first NUL, so such a string would name a different
    // file.
    if (path->find('\0') != std::string::npos) {
      return Err(IoError::other("the path " + platform::quoted(*path) + " holds a NUL byte"));
    }
  }
  PELK_ASSIGN(platform::CloneOutcome outcome, platform::clone_or_copy(source, destination, 0600));
  // Made 0600 before the process's mask; exactly 0600 whatever the mask.
  if (auto fd = platform::open_nofollow(destination, O_RDONLY); fd) (void)::fchmod(fd->get(), 0600);
  return std::string(outcome == platform::CloneOutcome::cloned ? kCloned : kCopiedWhole);
}

}  // namespace pelk::smb::adapter
