/*
 * Converts an expiry to its stored number, its days and its label. linkExpiryFromRaw searches by
 * rawValue, so both directions agree.
 */
#include "app/models/link_expiry.h"

namespace pelk::app::views {

int64_t rawValue(LinkExpiry expiry) {
  switch (expiry) {
    case LinkExpiry::day: return 1;
    case LinkExpiry::week: return 7;
    case LinkExpiry::month: return 30;
    case LinkExpiry::never: return 0;
  }
  return 0;
}

std::optional<LinkExpiry> linkExpiryFromRaw(int64_t raw) {
  for (LinkExpiry e : kLinkExpiries)
    if (rawValue(e) == raw) return e;
  return std::nullopt;
}

std::optional<int64_t> days(LinkExpiry expiry) {
  // Without this, the 0 stored for `never` would read as a link lasting zero days.
  if (expiry == LinkExpiry::never) return std::nullopt;
  return rawValue(expiry);
}

std::string_view label(LinkExpiry expiry) {
  switch (expiry) {
    case LinkExpiry::day: return "1 day";
    case LinkExpiry::week: return "7 days";
    case LinkExpiry::month: return "30 days";
    case LinkExpiry::never: return "Never";
  }
  return {};
}

}  // namespace pelk::app::views
