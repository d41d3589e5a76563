// AccountSettingsState: what the Account page draws: who is signed in, the account's devices and
// how many files this device still uploads. Equal when every field is.
//
// Thread-safety: a plain value.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pelk::app::views {

struct AccountSettingsState {
  struct Device {
    std::string id;  // the device's identifier at the gateway
    std::string name;
    bool thisDevice = false;
    std::string line;  // its status line
    std::optional<std::string> model;
    bool signedIn = false;  // it holds a sign-in that can be ended
    bool operator==(const Device&) const = default;
  };

  bool loading = false;
  std::optional<std::string> error;
  std::string name;
  std::string email;
  std::vector<Device> devices;
  int64_t uploading = 0;  // this device's transfers that still owe bytes
  std::optional<std::string> leftNote;

  bool operator==(const AccountSettingsState&) const = default;
};

}  // namespace pelk::app::views
