/*
 * Builds a DaemonError from a refusal status, renders one as text, and strips the daemon's stamp
 * from a refusal's wording. The stamp is removed only when its whole form matches; otherwise the
 * text comes back unchanged.
 */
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

std::string withoutFailureStamp(std::string text) {
  constexpr std::string_view kOpen = " [op ";
  constexpr std::string_view kClass = ", class ";
  if (text.empty() || text.back() != ']') return text;
  // The last opening is taken, so an earlier " [op " in the sentence itself survives.
  const size_t at = text.rfind(kOpen);
  if (at == std::string::npos) return text;
  const size_t klass = text.find(kClass, at);
  // In "no room [op 0123456789ab, class quota]" at is 7 and klass is 24, so id is the 12
  // characters from 12 on. With no class part, klass is npos and substr clamps the count to the
  // end of the text; the test below then rejects it.
  const std::string_view id = std::string_view(text).substr(at + kOpen.size(), klass - at - kOpen.size());
  const bool hex = !id.empty() && id.find_first_not_of("0123456789abcdef") == std::string_view::npos;
  if (klass == std::string::npos || !hex || text.find(']', klass) != text.size() - 1) return text;
  text.erase(at);
  return text;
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
