// The notices that others decide and only post here: this device running out of room (the cache
// model decides, kinds 2 "Almost out of space" and 3 "Saves are paused"), a new device waiting for
// approval and the outcome of an account action (the application delegate decides, on behalf of
// the account model). A disk-room kind and a pending device each have a fixed identifier, so a
// later notice replaces the earlier one; `forgetPendingDevice` removes a device's banner once the
// account model forgets the device.
//
// Thread-safety: GUI thread only.
#pragma once

#include <cstdint>
#include <string>

#include "app/spine/mounting/notice_centre.h"
#include "platform/desktop/app_log.h"

namespace pelk::mounting {

struct PendingDevice {
  std::string id;
  std::string name;
  std::string addedBy;  // the person adding it
};

class DeviceNotices {
 public:
  explicit DeviceNotices(NoticeCentre& centre)
      : centre_(centre), host_log_(desktop::appLogger("host")), account_log_(desktop::appLogger("account")) {}

  static constexpr int kAlmostOutOfRoom = 2;
  static constexpr int kSavesPaused = 3;
  static constexpr const char* kAlmostOutOfRoomTitle = "Almost out of space";
  static constexpr const char* kSavesPausedTitle = "Saves are paused";
  static constexpr const char* kDiskRoomKey = "com.omberlux.pelkos.diskRoom";
  static constexpr const char* kPendingKey = "com.omberlux.pelkos.pendingMac";

  // Kinds 2 and 3 only; any other kind is not told.
  void diskRoomNotice(int kind, const std::string& title, const std::string& body);
  void pendingDeviceNotice(const PendingDevice& device, const std::string& organisation, bool own_account);
  void accountResultNotice(const std::string& title, const std::string& body);
  void forgetPendingDevice(const std::string& device_id);

  // "pending-mac-" + the device id.
  static std::string pendingIdentifier(const std::string& device_id) { return "pending-mac-" + device_id; }
  static std::string pendingTitle(const PendingDevice& device) { return device.name + " wants to join"; }
  static std::string pendingBody(const PendingDevice& device, const std::string& organisation, bool own_account);

 private:
  NoticeCentre& centre_;
  desktop::AppLogger host_log_;
  desktop::AppLogger account_log_;
};

}  // namespace pelk::mounting
