// A read a pass makes again and again that can keep failing until it mends (the stored session,
// the devices approved here): its error line is logged once per distinct description, and its
// mending once, so a locked keyring does not fill the log every 20 seconds.
// Thread-safety: a value of the thread that owns it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/desktop/app_log.h"

namespace pelk::app::account {

// `unreadable` is the description of the failure last logged, none while the read works.
// `errorLine` carries one %{public}s for the description.
inline void readFailed(const desktop::AppLogger& log, std::optional<std::string>& unreadable,
                       const std::string& description, std::string_view errorLine) {
  if (unreadable == description) return;
  log.error(errorLine, description);
  unreadable = description;
}

inline void readWorked(const desktop::AppLogger& log, std::optional<std::string>& unreadable,
                       std::string_view mendedLine) {
  if (!unreadable) return;
  log.log(mendedLine);
  unreadable.reset();
}

}  // namespace pelk::app::account
