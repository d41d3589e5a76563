/*
 * Narrows a draft to the organization's policy and words the two lines the sheet shows of it. The
 * lines read only the draft they are given and never consult a policy, so a caller who wants them
 * to reflect the rules must pass the result of fitted.
 */
#include "app/views/share/model/link_draft.h"

#include <algorithm>

#include "app/models/link_day_format.h"

namespace pelk::app::views {

LinkDraft fitted(const LinkDraft& draft, const LinkPolicy& policy) {
  LinkDraft out = draft;
  if (!policy.external) {
    out.invited = true;
    std::erase_if(out.people, [](const LinkPerson& p) { return !p.teammate; });
  }
  if (policy.requirePassword) out.password = true;
  if (!policy.downloads) out.hideDownload = true;
  // A limit of zero days still counts as a limit, because the test is whether maxDays is set.
  if (policy.maxDays && !allows(policy, out.expiry)) {
    // The longest finite expiry the limit allows; a limit below a day still gets the shortest.
    out.expiry = LinkExpiry::day;
    // Runs from short to long so that the last allowed one wins: with maxDays 10, a month is first
    // cut to a day, then becomes a week, and month is refused.
    for (LinkExpiry e : {LinkExpiry::week, LinkExpiry::month})
      if (allows(policy, e)) out.expiry = e;
  }
  return out;
}

std::string audienceLine(const LinkDraft& draft) {
  std::string out = draft.invited ? "Only people you invite" : "Anyone with the link";
  if (draft.password) out += " and the password";
  return out;
}

std::string summaryLine(const LinkDraft& draft, const std::optional<std::string>& version, int64_t count,
                        int64_t now_ms) {
  std::string out;
  if (draft.hideDownload)
    out = "Can watch, no download button";
  else if (count >= 2)
    out = "Can download all " + std::to_string(count);
  else
    out = "Can download";
  out += ". ";
  if (const std::optional<int64_t> d = days(draft.expiry))
    out += "Until " + linkDayText(daysLater(now_ms, *d));
  else
    out += "No end date";
  out += ". ";
  if (count >= 2)
    out += "These versions";
  else if (version)
    out += "This version, " + *version;
  else
    out += "As it is now";
  return out;
}

}  // namespace pelk::app::views
