// LinkPolicy: the organization's rules for share links — open to people outside the team, who new
// links reach, how many days a link outside the team may live at most, whether a password is
// required, whether the shared files may be downloaded — and the sentences that tell a person so.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/link_expiry.h"

namespace pelk::app::views {

enum class LinkAudience : uint8_t { anyone, team };

inline constexpr LinkAudience kLinkAudiences[] = {LinkAudience::anyone, LinkAudience::team};

// "anyone", "team": how views and the organization's settings name them.
std::string_view rawValue(LinkAudience audience);
// Exact raw text only: "Team" is no audience.
std::optional<LinkAudience> linkAudienceFromRaw(std::string_view raw);

struct LinkPolicy {
  bool external = true;
  LinkAudience audience = LinkAudience::anyone;
  std::optional<int64_t> maxDays;  // none: links may live as long as their makers like
  bool requirePassword = false;
  bool downloads = true;
  bool operator==(const LinkPolicy&) const = default;
};

// Links for anyone, outside the team too, without an age limit or a password, downloads allowed.
inline constexpr LinkPolicy kOpenLinkPolicy{};

// "Your organization keeps links to N day(s) at most." — singular for exactly 1 only.
std::string maxDaysSentence(int64_t days);

// The rules that narrow links, one sentence each, in a fixed order: teammates only, the longest
// life, the password, no downloads. The open policy has none.
std::vector<std::string> notes(const LinkPolicy& policy);

// Whether a new link may last this long: any without a limit; with one, a finite expiry within it,
// and never `never`.
bool allows(const LinkPolicy& policy, LinkExpiry expiry);

}  // namespace pelk::app::views
