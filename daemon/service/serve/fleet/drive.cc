/*
 * Looks the label up afresh on each call, logging any warning, and leaves the stored `label`
 * alone.
 */
#include "daemon/service/serve/fleet/drive.h"

#include "daemon/core/sealing/drive/label.h"
#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {

std::string Daemon::label_now() const {
  drive::Label found = drive::label(root, name);
  if (found.warning) say(root + ": " + *found.warning);
  return found.name;
}

}  // namespace pelk::service
