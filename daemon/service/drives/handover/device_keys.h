// The device keys the application handed down: for each drive, the recipient this Mac is sealed
// under in its envelope and the 64 bytes of key material the application derived for that stanza.
// Opening a pending drive looks its entry up; a later handover for a drive replaces the earlier one,
// and the map holds at most kDeviceKeyCap drives.
//
// Thread-safety: one lock guards the map; a handover holds it while it reads and inserts all its
// entries (through locked()), a lookup only while it copies one entry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>

namespace pelk::service::handover {

// The most drives the map holds keys for; a handover of one more is refused.
inline constexpr size_t kDeviceKeyCap = 256;

struct DeviceKey {
  std::string recipient;
  std::array<uint8_t, 64> material{};

  // The material is the recipient's X25519 public key followed by the shared secret its private
  // key agrees with the sender key of its stanza.
  std::array<uint8_t, 32> public_key() const;
  std::array<uint8_t, 32> shared() const;
  static DeviceKey of(std::string recipient, const std::array<uint8_t, 32>& public_key,
                      const std::array<uint8_t, 32>& shared);
  bool operator==(const DeviceKey&) const = default;
};

class DeviceKeys {
 public:
  struct Locked {
    std::unique_lock<std::mutex> hold;
    std::map<std::string, DeviceKey>& keys;
  };
  Locked locked() { return {std::unique_lock<std::mutex>(lock_), keys_}; }

  std::optional<DeviceKey> find(const std::string& drive_id) const;

 private:
  mutable std::mutex lock_;
  std::map<std::string, DeviceKey> keys_;
};

// The daemon's one map.
DeviceKeys& device_keys();

}  // namespace pelk::service::handover
