/*
 * Reads two separate vocabularies into one value, the raw names and the gateway's words, and
 * neither reader accepts the other's.
 */
#include "app/services/settings/model/who_can_open.h"

namespace pelk::app::views {

std::string_view rawValue(WhoCanOpen who) { return who == WhoCanOpen::everyone ? "everyone" : "onlyAdded"; }

std::optional<WhoCanOpen> whoCanOpenFromRaw(std::string_view raw) {
  if (raw == "everyone") return WhoCanOpen::everyone;
  if (raw == "onlyAdded") return WhoCanOpen::onlyAdded;
  return std::nullopt;
}

std::optional<WhoCanOpen> whoCanOpenFromWire(std::optional<std::string_view> wire) {
  // A setting without a word stays none and does not default to either choice.
  if (!wire) return std::nullopt;
  if (*wire == "team") return WhoCanOpen::everyone;
  if (*wire == "added") return WhoCanOpen::onlyAdded;
  return std::nullopt;
}

}  // namespace pelk::app::views
