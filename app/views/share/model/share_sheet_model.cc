/*
 * Works out what the share sheet shows and says from the model and a draft, keeping nothing
 * between calls. fitted() bends a draft to the policy both for the sheet's starting state and for
 * the line about a new link, so the two agree on the rules.
 */
#include "app/views/share/model/share_sheet_model.h"

#include <algorithm>
#include <cctype>

#include "app/models/link_day_format.h"

namespace pelk::app::views {

ShareSheetState startState(const ShareSheetModel& model) { return {fitted(model.draft, model.policy), model.options}; }

// An entry already listed stays as it is: adding its address again under another name does not
// rename it.
void addPerson(LinkDraft& draft, const LinkPerson& person) {
  const bool listed =
      std::any_of(draft.people.begin(), draft.people.end(), [&](const LinkPerson& p) { return p.email == person.email; });
  if (!listed) draft.people.push_back(person);
  draft.query.clear();
}

void removePerson(LinkDraft& draft, const std::string& email) {
  std::erase_if(draft.people, [&](const LinkPerson& p) { return p.email == email; });
}

SheetBody sheetBody(const ShareSheetModel& model) {
  if (model.phase == SharePhase::denied || model.phase == SharePhase::unavailable) return SheetBody::noticeOnly;
  return model.links.empty() || model.newLink ? SheetBody::form : SheetBody::list;
}

// True exactly when sheetBody gives something other than the form; the two conditions have to
// change together.
bool footShowsDone(const ShareSheetModel& model) {
  return (!model.links.empty() && !model.newLink) || model.phase == SharePhase::denied ||
         model.phase == SharePhase::unavailable;
}

SendKey sendKey(SharePhase phase, const LinkDraft& draft) {
  SendKey key;
  // People count only while the link is for invited people: three picked with `invited` off still
  // give plain "Send".
  key.title = draft.invited && !draft.people.empty() ? "Send to " + std::to_string(draft.people.size()) : "Send";
  if (phase == SharePhase::ready) {
    // With nobody picked the key is off but `help` stays empty, so an empty help does not mean the
    // key is enabled.
    key.enabled = !(draft.invited && draft.people.empty());
  } else {
    key.help = "A link needs internet";
  }
  return key;
}

std::string copiedNotice(const std::string& item, const LinkDraft& draft, int64_t now_ms) {
  std::string out = "Link copied. ";
  out += draft.invited ? "The people you invite" : "Anyone with it";
  out += " can open " + item;
  // An expiry without days leaves out "until". A week adds 7 * 86'400'000 = 604'800'000 ms to now.
  if (const std::optional<int64_t> d = days(draft.expiry)) out += " until " + linkDayText(now_ms + *d * 86'400'000);
  return out + ".";
}

std::string newLinkLine(const LinkPolicy& policy) {
  const LinkDraft start = fitted(LinkDraft{}, policy);
  std::string audience = audienceLine(start);
  // Both audience lines begin with a capital and hold no other.
  audience[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(audience[0])));
  return "Starts as " + audience + ", " + std::string(label(start.expiry));
}

std::string liveCount(const std::vector<ShareLink>& links) {
  const auto live = std::count_if(links.begin(), links.end(), [](const ShareLink& l) { return l.life == LinkLife::live; });
  return std::to_string(live) + " live";
}

}  // namespace pelk::app::views
