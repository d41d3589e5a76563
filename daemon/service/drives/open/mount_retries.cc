#include "daemon/service/drives/open/mount_retries.h"

#include <string>
#include <vector>

#include "daemon/service/serve/log/daemon_log.h"

namespace pelk::service {
namespace {

bool any_pending(const Fleet& fleet) {
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->pending()) return true;
  }
  return false;
}

}  // namespace

void mount_retries(Fleet& fleet, const RetrySleep& sleep) {
  // Rounds 2, 6, 14, 30 and 60 s after the start.
  for (int64_t wait : {2, 4, 8, 16, 30}) {
    sleep(wait);
    if (!any_pending(fleet)) return;
    fleet.mount_pending();
  }
  std::vector<std::string> names;
  for (size_t i = 0; i < fleet.size(); ++i) {
    if (fleet.slot(i)->pending()) names.push_back(fleet.slot(i)->name());
  }
  if (names.empty()) return;
  std::string joined;
  for (const std::string& n : names) joined += (joined.empty() ? "" : ", ") + n;
  say("done retrying; " + std::to_string(names.size()) + " drive(s) still waiting: " + joined +
      ". Each one's reason is above, and a drive waiting on this Mac's key opens the moment the app hands it down");
}

}  // namespace pelk::service
