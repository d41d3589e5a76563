/*
 * Puts an organization's link policy into sentences and tells which expiries it permits. Each
 * restriction adds its own note, in a fixed order, so a policy without any gives an empty list.
 */
#include "app/models/link_policy.h"

namespace pelk::app::views {

std::string_view rawValue(LinkAudience audience) { return audience == LinkAudience::team ? "team" : "anyone"; }

std::optional<LinkAudience> linkAudienceFromRaw(std::string_view raw) {
  for (LinkAudience a : kLinkAudiences)
    if (rawValue(a) == raw) return a;
  return std::nullopt;
}

std::string maxDaysSentence(int64_t days) {
  return "Your organization keeps links to " + std::to_string(days) + (days == 1 ? " day" : " days") + " at most.";
}

std::vector<std::string> notes(const LinkPolicy& policy) {
  std::vector<std::string> out;
  if (!policy.external) out.emplace_back("Your organization keeps links to teammates.");
  if (policy.maxDays) out.push_back(maxDaysSentence(*policy.maxDays));
  if (policy.requirePassword) out.emplace_back("Your organization asks for a password on every link.");
  if (!policy.downloads) out.emplace_back("Your organization turns off downloads on links.");
  return out;
}

bool allows(const LinkPolicy& policy, LinkExpiry expiry) {
  if (!policy.maxDays) return true;
  const std::optional<int64_t> d = days(expiry);
  // An expiry without end has no day count and is refused under any limit. A limit of 7 permits 1
  // and 7 days but not 30.
  return d && *d <= *policy.maxDays;
}

}  // namespace pelk::app::views
