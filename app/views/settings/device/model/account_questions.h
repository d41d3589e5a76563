// The questions the Account page asks: signing this device out, and, from its own device shelf,
// signing another device out or removing a device.
//
// Thread-safety: pure functions, any thread.
#pragma once

#include <cstdint>
#include <string>

#include "app/services/settings/model/settings_confirm.h"

namespace pelk::app::views {

// Signing this device out with `uploading` files still owed. With none owed it asks without the
// count and without "Wait for them", which would speak of files that are not there.
SettingsConfirm signOutThisDeviceQuestion(int64_t uploading);
// Ending another device's one sign-in.
SettingsConfirm signOutOtherDeviceQuestion(const std::string& name);
// Removing this device or another one.
SettingsConfirm removeDeviceQuestion(const std::string& name, bool thisDevice);

}  // namespace pelk::app::views
