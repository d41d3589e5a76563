// ShareSheetModel: what the share sheet is drawn from — the item, its links, the draft a new link
// starts with, the team's rules, where the sheet stands and the owner's marks on it (the open
// editor, the open turn-off question, a fresh copy) — and the sheet's own state: the draft the
// person edits and whether the new link's options are open. The sheet takes its state from the
// first model once; later models never reset it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/views/share/model/link_draft.h"
#include "app/models/link_person.h"
#include "app/models/link_policy.h"
#include "app/models/share_link.h"
#include "app/models/share_phase.h"
#include "app/models/share_subject.h"

namespace pelk::app::views {

struct ShareSheetModel {
  ShareSubject subject;
  std::vector<ShareLink> links;
  LinkDraft draft;
  LinkPolicy policy = kOpenLinkPolicy;
  SharePhase phase = SharePhase::unavailable;
  std::string phaseSentence;  // a failure's or a refusal's sentence
  std::string url;
  std::string key;
  bool options = false;
  std::optional<std::string> editing;     // the id of the link whose editor is open
  std::vector<LinkPerson> suggestions;
  bool copied = false;
  std::optional<std::string> confirmOff;  // the id of the link asked about turning off
  std::optional<std::string> newer;
  bool newLink = false;
  bool operator==(const ShareSheetModel&) const = default;
};

// The part of the sheet the person changes.
struct ShareSheetState {
  LinkDraft draft;
  bool options = false;
  bool operator==(const ShareSheetState&) const = default;
};

// The state a sheet starts with: the model's draft fitted to its policy, its options flag.
ShareSheetState startState(const ShareSheetModel& model);

// Adds a person at the end and empties the search text. An address already listed is not added
// again: one person listed twice would be counted twice while one remove took both.
void addPerson(LinkDraft& draft, const LinkPerson& person);
// Takes out every entry with that address, keeping the order of the rest.
void removePerson(LinkDraft& draft, const std::string& email);

// What the body holds under the phase's notice.
enum class SheetBody : uint8_t { noticeOnly, form, list };
SheetBody sheetBody(const ShareSheetModel& model);

// Whether the foot ends with "Done" rather than the Send key.
bool footShowsDone(const ShareSheetModel& model);

struct SendKey {
  std::string title;  // "Send" or "Send to 3"
  bool enabled = false;
  std::string help;   // "" when ready
  bool operator==(const SendKey&) const = default;
};
SendKey sendKey(SharePhase phase, const LinkDraft& draft);

// "Link copied. Anyone with it can open Trailer.mov until Mar 14." — the end is `now_ms` plus the
// expiry's whole days of seconds.
std::string copiedNotice(const std::string& item, const LinkDraft& draft, int64_t now_ms);

// The new-link row's line, of a fresh draft fitted to the policy: "Starts as anyone with the link,
// 7 days".
std::string newLinkLine(const LinkPolicy& policy);

// The link list's heading count: "2 live".
std::string liveCount(const std::vector<ShareLink>& links);

}  // namespace pelk::app::views
