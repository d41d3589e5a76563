#include "daemon/service/workers/moving/reattach.h"

#include "daemon/service/workers/away/attach.h"

namespace pelk::service::moving {

// The storage watch's own re-attach, so a hung disk keeps the drive on the stores it had instead
// of holding the connection or mover thread that asked.
Result<void, std::string> reattach(Daemon& drive) {
  if (away::attach_again(drive) == away::Outcome::Unchanged) {
    return Err(std::string("the drive's stores were not opened again, so it keeps the ones it had"));
  }
  return {};
}

}  // namespace pelk::service::moving
