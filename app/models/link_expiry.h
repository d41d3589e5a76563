// LinkExpiry: how long a new share link lasts — a day, a week, a month or without end. The raw
// value is the number of days (0 for no end), which is also how the choice is stored.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::app::views {

enum class LinkExpiry : uint8_t { day, week, month, never };

inline constexpr LinkExpiry kLinkExpiries[] = {LinkExpiry::day, LinkExpiry::week, LinkExpiry::month,
                                               LinkExpiry::never};

// 1, 7, 30 and 0.
int64_t rawValue(LinkExpiry expiry);
// Exactly 0, 1, 7 or 30; any other number is no expiry.
std::optional<LinkExpiry> linkExpiryFromRaw(int64_t raw);
// The days the link lasts; none for `never`.
std::optional<int64_t> days(LinkExpiry expiry);
// "1 day", "7 days", "30 days", "Never".
std::string_view label(LinkExpiry expiry);

}  // namespace pelk::app::views
