/*
 * Finds a drive's handed-down key under the lock, returning a copy, and owns the table the whole
 * process shares.
 */
#include "daemon/service/handover/device_keys.h"

namespace pelk::service::handover {

std::optional<DeviceKey> DeviceKeys::find(const std::string& drive_id) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = keys_.find(drive_id);
  if (it == keys_.end()) return std::nullopt;
  return it->second;
}

DeviceKeys& device_keys() {
  static DeviceKeys keys;
  return keys;
}

}  // namespace pelk::service::handover
