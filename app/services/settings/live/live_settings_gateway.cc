#include "app/services/settings/live/live_settings_gateway.h"

#include "app/account/reply_readers.h"
#include "app/account/url_parts.h"

namespace pelk::app::views {

std::optional<std::string> LiveControlPieces::orgID() const {
  std::optional<account::SignedIn> record = signedIn ? signedIn() : std::nullopt;
  if (!record || record->orgID.empty()) return std::nullopt;
  return record->orgID;
}

std::string LiveControlPieces::driveName(const std::string& drive) const {
  if (drives) {
    for (const ListedDrive& listed : drives()) {
      if (listed.id == drive) return listed.name;
    }
  }
  return "this drive";
}

std::string segment(const std::string& id) { return account::pathSegment(id); }

std::optional<std::string> shownError(const std::optional<std::string>& error) {
  if (!error) return std::nullopt;
  // reasonText hands back a body's own "error" uncut, so a text that is itself such a body is
  // unwrapped first (each step is shorter, so this ends).
  std::string text = *error;
  while (std::optional<std::string> inner = account::jsonString("error", text)) text = std::move(*inner);
  if (text.find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return account::reasonText(text);
}

}  // namespace pelk::app::views
