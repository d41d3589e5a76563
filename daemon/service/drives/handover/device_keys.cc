/*
 * Packs and unpacks the 64 bytes of a device key, public key in bytes 0 to 31 and shared secret in
 * 32 to 63, and holds the process-wide map that handovers fill and lookups copy from.
 */
#include "daemon/service/drives/handover/device_keys.h"

#include <algorithm>

namespace pelk::service::handover {

std::array<uint8_t, 32> DeviceKey::public_key() const {
  std::array<uint8_t, 32> out{};
  std::copy(material.begin(), material.begin() + 32, out.begin());
  return out;
}

std::array<uint8_t, 32> DeviceKey::shared() const {
  std::array<uint8_t, 32> out{};
  std::copy(material.begin() + 32, material.end(), out.begin());
  return out;
}

DeviceKey DeviceKey::of(std::string recipient, const std::array<uint8_t, 32>& public_key,
                        const std::array<uint8_t, 32>& shared) {
  DeviceKey key{std::move(recipient), {}};
  std::copy(public_key.begin(), public_key.end(), key.material.begin());
  std::copy(shared.begin(), shared.end(), key.material.begin() + 32);
  return key;
}

std::optional<DeviceKey> DeviceKeys::find(const std::string& drive_id) const {
  std::lock_guard<std::mutex> lock(lock_);
  auto it = keys_.find(drive_id);
  if (it == keys_.end()) return std::nullopt;
  // A copy, because the entry may be replaced once the lock is released.
  return it->second;
}

DeviceKeys& device_keys() {
  // Built on the first call, and only once even when threads race for it.
  static DeviceKeys keys;
  return keys;
}

}  // namespace pelk::service::handover
