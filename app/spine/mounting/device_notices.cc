/*
 * Builds each notice's text, identifier and info map and passes it to postWhenAllowed; a refusal
 * leads only to a log line saying where the app still shows the same fact. Pending-device notices
 * are posted and removed under one identifier made from the device id, which is how a banner is
 * found again.
 */
#include "app/spine/mounting/device_notices.h"

namespace pelk::mounting {

void DeviceNotices::diskRoomNotice(int kind, const std::string& title, const std::string& body) {
  if (kind != kAlmostOutOfRoom && kind != kSavesPaused) return;
  QVariantMap info;
  info.insert(kDiskRoomKey, kind);
  // The kind is part of the identifier, so kinds 2 and 3 do not replace each other, while a repeat
  // of the same kind does.
  if (auto refused = postWhenAllowed(centre_, {"com.omberlux.pelkos.diskRoom." + std::to_string(kind), title, body, info})) {
    host_log_.log("free space: not announced (notifications not allowed%{public}s); the banner in the app still says it",
                  *refused);
  }
}

std::string DeviceNotices::pendingBody(const PendingDevice& device, const std::string& organisation, bool own_account) {
  if (own_account) return "A new device wants to join your PELK account. Open PELK DRIVE to approve it.";
  return device.addedBy + " is adding " + device.name + " to " + organisation + ". Open PELK DRIVE to approve it.";
}

void DeviceNotices::pendingDeviceNotice(const PendingDevice& device, const std::string& organisation, bool own_account) {
  QVariantMap info;
  info.insert(kPendingKey, QString::fromStdString(device.id));
  const Notice notice{pendingIdentifier(device.id), pendingTitle(device), pendingBody(device, organisation, own_account),
                      info};
  if (auto refused = postWhenAllowed(centre_, notice)) {
    account_log_.log("pending Mac %{public}s not announced (notifications not allowed%{public}s); it is still listed on "
                     "Account",
                     device.id, *refused);
    // Leaving here keeps a refused notice from also being logged as announced.
    return;
  }
  account_log_.log("announced pending device %{public}s", device.id);
}

void DeviceNotices::accountResultNotice(const std::string& title, const std::string& body) {
  // Unlike the other notices, a result has no fixed identifier and carries an empty info map.
  if (auto refused = postWhenAllowed(centre_, {newNoticeIdentifier(), title, body, {}})) {
    account_log_.log("a result was not announced (notifications not allowed%{public}s); it is in its row on Account",
                     *refused);
  }
}

void DeviceNotices::forgetPendingDevice(const std::string& device_id) {
  centre_.removeDelivered(pendingIdentifier(device_id));
}

}  // namespace pelk::mounting
