/*
 * Derives what the new-drive sheet shows and allows from the draft, its context and the phase,
 * keeping no state of its own. The draft's name may still carry outer blanks; cleanName runs where
 * it is shown or compared, so the keys, the heading, the rows and the caption agree. nameProblem
 * feeds nameReady, which gates the primary key, while locked holds back Back. The review's rows
 * and the stage's caption share whoCanOpenText and colourLabel, so a wording changed there changes
 * in both.
 */
#include "app/views/create-drive/model/cd_rules.h"

#include <algorithm>

#include "app/account/drive_names.h"
#include "app/design/labels/drive_colour.h"
#include "platform/unicode.h"

namespace pelk::app::views::createdrive {
namespace {

bool blank(char c) { return c == ' ' || c == '\t'; }

bool sameFolded(std::string_view a, std::string_view b) {
  // Composes after folding, so that an accented letter typed as one code point or as a letter plus
  // an accent compares equal, while a plain letter and an accented one stay different.
  return platform::to_nfc(platform::fold_key(a)) == platform::to_nfc(platform::fold_key(b));
}

}  // namespace

// Trimming by bytes is enough in UTF-8, where a space or tab byte never occurs inside a longer
// character. For all-blank input, from reaches the end, the second loop does not run, and the
// result is empty.
std::string cleanName(std::string_view typed) {
  size_t from = 0, to = typed.size();
  while (from < to && blank(typed[from])) ++from;
  while (to > from && blank(typed[to - 1])) --to;
  return platform::to_nfc(typed.substr(from, to - from));
}

std::optional<std::string> nameProblem(std::string_view typed, const CDContext& context) {
  // The general name rules come first, so their message wins over the duplicate one. They get the
  // raw text, not the cleaned name.
  if (auto problem = account::driveNameProblem(typed)) return problem;
  const std::string name = cleanName(typed);
  if (name.empty()) return std::nullopt;
  // "  FILM " matches a taken "Film", and the message repeats the name in its typed letter case
  // but trimmed: FILM.
  if (std::ranges::any_of(context.taken, [&](const std::string& t) { return sameFolded(t, name); }))
    return context.org + " already has a drive called " + name + ". Pick another name.";
  return std::nullopt;
}

bool nameReady(std::string_view typed, const CDContext& context) {
  return !cleanName(typed).empty() && !nameProblem(typed, context);
}

bool locked(const CDPhase& phase) {
  // Failed stays unlocked, so that the name can be changed and the creation tried again.
  return phase.is<CDPhase::Waiting>() || phase.is<CDPhase::Creating>() || phase.is<CDPhase::Created>();
}

CDStep stepAfter(CDStep step) {
  switch (step) {
    case CDStep::name: return CDStep::colour;
    case CDStep::colour: return CDStep::access;
    case CDStep::access:
    case CDStep::review: return CDStep::review;
  }
  return step;
}

CDStep stepBefore(CDStep step) {
  switch (step) {
    case CDStep::review: return CDStep::access;
    case CDStep::access: return CDStep::colour;
    case CDStep::colour:
    case CDStep::name: return CDStep::name;
  }
  return step;
}

CDKeys keysFor(const CDDraft& draft, const CDContext& context, const CDPhase& phase) {
  using P = CDKeys::Primary;
  using Q = CDKeys::Quiet;
  const bool ready = nameReady(draft.name, context);
  CDKeys keys;
  // Set before the branches below, so the early return for the other steps carries it too.
  keys.backEnabled = draft.step != CDStep::name && !locked(phase);
  if (draft.step != CDStep::review) {
    keys.primary = P::goOn;
    keys.primaryTitle = "Continue";
    // Follows the name alone; on these steps the phase changes only Back.
    keys.primaryEnabled = ready;
    return keys;
  }
  const std::string creating = "Creating " + cleanName(draft.name);
  if (phase.is<CDPhase::Creating>()) {
    // primaryEnabled keeps its false default, so a busy key stays disabled.
    keys.primary = P::busy;
    keys.primaryTitle = creating;
  } else if (phase.is<CDPhase::Waiting>()) {
    keys.primary = P::busy;
    keys.primaryTitle = creating;
    keys.quiet = Q::stopWaiting;
    keys.quietTitle = "Stop waiting";
  } else if (phase.is<CDPhase::Failed>()) {
    keys.primary = P::tryAgain;
    keys.primaryTitle = "Try again";
    keys.primaryEnabled = ready;
    keys.quiet = Q::changeName;
    keys.quietTitle = "Change the name";
  } else if (phase.is<CDPhase::Created>()) {
    // The primary stays none with an empty title: a made drive leaves only Close.
    keys.quiet = Q::close;
    keys.quietTitle = "Close";
  } else {
    // Ready and NotAllowed both end here, as would a phase added without a branch of its own.
    keys.primary = P::create;
    keys.primaryTitle = "Create drive";
    keys.primaryEnabled = ready;
  }
  return keys;
}

std::optional<std::string> footnote(CDStep step, bool isLocked) {
  switch (step) {
    case CDStep::name: return "Up to 20 characters. It is the drive's name in Files too.";
    case CDStep::colour: return std::nullopt;
    case CDStep::access: return "Change who can open it any time, on the drive\u2019s Access.";
    case CDStep::review:
      if (isLocked) return std::nullopt;
      return "You can rename it or change its colour later, in the drive's settings.";
  }
  return std::nullopt;
}

std::string whoCanOpenText(WhoCanOpen who, const std::string& org) {
  return who == WhoCanOpen::onlyAdded ? "Only people you add" : "Everyone on " + org;
}

std::vector<std::string> pickedNames(const std::vector<std::string>& adding,
                                     const std::optional<std::vector<TeamMember>>& team) {
  std::vector<std::string> names;
  if (!team) return names;
  // Walks the picks, not the team, to keep pick order; an id picked twice would give its name
  // twice.
  for (const std::string& id : adding) {
    auto m = std::ranges::find_if(*team, [&](const TeamMember& t) { return t.id == id; });
    if (m != team->end()) names.push_back(m->name);
  }
  return names;
}

std::string peopleLine(const std::vector<std::string>& names, DriveAccess level) {
  if (names.empty()) return "Nobody yet";
  std::string line = names.front();
  if (names.size() > 1) line += " and " + std::to_string(names.size() - 1) + " more";
  return line + ", at " + std::string(driveAccessTitle(level));
}

std::string colourLabel(std::string_view colour) { return design::driveColourWords(colour); }

CDHeading reviewHeading(std::string_view typed, const CDPhase& phase) {
  const std::string name = cleanName(typed);
  if (phase.is<CDPhase::Created>()) return {name + " is made", "Here's what you made."};
  return {"Create " + name, "Here's what you're making."};
}

std::string_view rawValue(CDLine::Kind kind) {
  switch (kind) {
    case CDLine::Kind::quiet: return "quiet";
    case CDLine::Kind::wait: return "wait";
    case CDLine::Kind::warn: return "warn";
    case CDLine::Kind::done: return "done";
  }
  return "quiet";
}

std::vector<CDLine> reviewLines(std::string_view typed, const CDContext& context, const CDPhase& phase) {
  const std::string name = cleanName(typed);
  std::vector<CDLine> lines;
  if (phase.is<CDPhase::Created>()) {
    lines.push_back({CDLine::Kind::done, phase.listed() ? name + " is ready. Opening its page."
                                                        : name + " is made. It appears in a moment."});
    // Both notes can follow, mounting first; they show only once the drive is created.
    if (context.mountingNote) lines.push_back({CDLine::Kind::warn, *context.mountingNote});
    if (context.peopleNote) lines.push_back({CDLine::Kind::warn, *context.peopleNote});
  } else if (phase.is<CDPhase::Waiting>()) {
    lines.push_back({CDLine::Kind::wait, phase.text()});
  } else if (phase.is<CDPhase::Failed>()) {
    lines.push_back({CDLine::Kind::warn, phase.text()});
  }
  return lines;
}

std::vector<CDReviewLine> reviewRows(const CDDraft& draft, const CDContext& context, bool isLocked) {
  auto change = [&](CDStep step) { return isLocked ? std::nullopt : std::optional(step); };
  std::vector<CDReviewLine> rows;
  rows.push_back({"Name", cleanName(draft.name), std::nullopt, change(CDStep::name), false, false});
  rows.push_back({"Colour", colourLabel(draft.colour), std::nullopt, change(CDStep::colour), true, false});
  rows.push_back({"Who can open it", whoCanOpenText(draft.who, context.org), std::nullopt, change(CDStep::access),
                  false, false});
  // This row is conditional, so the device row has index 3 for everyone and 4 for added people.
  if (draft.who == WhoCanOpen::onlyAdded)
    rows.push_back({"People", peopleLine(pickedNames(draft.adding, context.team), draft.level), std::nullopt,
                    change(CDStep::access), false, false});
  rows.push_back({"On this device", context.disk + ", automatic limit",
                  "Change where new drives go in Settings, under Storage. You can move this one later from its own "
                  "settings.",
                  std::nullopt, false, true});
  return rows;
}

CDCaption stageCaption(std::string_view typed, std::string_view colour, WhoCanOpen who, const std::string& org) {
  const std::string name = cleanName(typed);
  const std::string label = colourLabel(colour);
  CDCaption c;
  c.placeholder = name.empty();
  // Reads placeholder, so that must be set first; label below then reads title, giving "Your new
  // drive, Pitch" for a blank name.
  c.title = c.placeholder ? "Your new drive" : name;
  c.line = org + "  \u00B7  " + label + "  \u00B7  " + whoCanOpenText(who, org);
  c.label = c.title + ", " + label;
  return c;
}

// With a listed phase the answer is true until landing is set; a repeated trigger after that gives
// false.
bool landsNow(const CDPhase& phase, bool landing) { return phase.listed() && !landing; }

}  // namespace pelk::app::views::createdrive
