/*
 * Checks a planned share in a fixed order and gives back the first problem as text, or nothing
 * when it may be served; a second function logs that text.
 */
#include "smb/adapter/startup/share_refusal.h"

#include <fmt/format.h>

#include "platform/log.h"
#include "platform/text.h"
#include "smb/adapter/service/stand_up.h"
#include "smb/server/state/config_error.h"
#include "smb/server/state/config_handle.h"
#include "smb/server/state/share_key.h"

namespace pelk::smb::adapter {

std::optional<std::string> share_refusal(const std::string& name, const std::optional<DriveRecord>& drive,
                                         const ShareKeys& keys) {
  if (auto valid = validate_share_name(name); !valid.ok()) return valid.error().message();
  // This only looks the key up; the caller has to insert it once the share stands, as start_up
  // does.
  if (keys.contains(share_key(name))) return ConfigError{ConfigError::Kind::DuplicateShare, name}.message();
  if (drive) return drive_id_problem(drive->id);
  return std::nullopt;
}

void say_not_served(const std::string& name, const std::string& why) {
  log_line(fmt::format("pelkos-smb: {}: the daemon opened it but it is NOT served: {}; restart the adapter with no "
                       "share mounted to serve it",
                       name, why));
}

}  // namespace pelk::smb::adapter
