#include "app/spine/daemon/daemon_error.h"

namespace pelk::app {

std::string DaemonError::description() const {
  const auto quoted = [](const std::string& t) { return "\"" + t + "\""; };
  switch (kind) {
    case daemonError: return "daemonError(" + quoted(text) + ")";
    case replyTooLarge: return "replyTooLarge(" + std::to_string(length) + ")";
    case unsafeName: return "unsafeName(" + quoted(text) + ")";
    case stale: return std::string("stale(") + (kept ? "true" : "false") + ", " + quoted(text) + ")";
    case replaced: return "replaced(" + quoted(text) + ")";
    case notEmpty: return "notEmpty(" + quoted(text) + ")";
    case notConnected: return "notConnected";
    case shortRead: return "shortRead";
  }
  return "unknown";
}

DaemonError errorOfStatus(uint8_t status, std::string text) {
  switch (status) {
    case 0xF9: return {DaemonError::replaced, std::move(text)};
    case 0xFB: return {DaemonError::stale, std::move(text), true};
    case 0xFC: return {DaemonError::stale, std::move(text), false};
    case 0xFD: return {DaemonError::notEmpty, std::move(text)};
    default: return {DaemonError::daemonError, std::move(text)};
  }
}

}  // namespace pelk::app
