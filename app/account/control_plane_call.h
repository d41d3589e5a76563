// One request of the account and devices senders, and what the devices model needs to send it.
// The readers of the device and organisation lists build on these values.
// Thread-safety: values; any thread.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace pelk::app::account::ControlPlane {

// One gateway request: the method ("GET" or "POST" in practice), the path (beginning "/v1/") and
// a body of texts, sent as a JSON object of strings; an empty body is an empty object.
struct Call {
  std::string method;
  std::string path;
  std::map<std::string, std::string> body;
  bool operator==(const Call&) const = default;
};

// The gateway's base address (text), the device session's bearer token and this device's id.
struct Config {
  std::string base;
  std::string token;
  std::optional<std::string> deviceID;
  bool operator==(const Config&) const = default;
};

}  // namespace pelk::app::account::ControlPlane
