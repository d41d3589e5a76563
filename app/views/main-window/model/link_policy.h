// LinkPolicy: what share links may be — open to people outside the team, who may open them, how
// many days they may live at most, whether a password is required, whether the shared files may be
// downloaded. Share links are not part of this version: the window's share pages are handed the
// open policy below until they are.
//
// Thread-safety: plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace pelk::app::views {

enum class LinkAudience : uint8_t { anyone, team };

// "anyone", "team": how views name them.
std::string_view rawValue(LinkAudience audience);

struct LinkPolicy {
  bool external = true;
  LinkAudience audience = LinkAudience::anyone;
  std::optional<int> maxDays;  // none: links may live as long as their makers like
  bool requirePassword = false;
  bool downloads = true;
  bool operator==(const LinkPolicy&) const = default;
};

// Links for anyone, outside the team too, without an age limit or a password, downloads allowed.
inline constexpr LinkPolicy kOpenLinkPolicy{};

}  // namespace pelk::app::views
