// The new-drive sheet's rules over a draft, its context and its phase: the name as shown and
// compared, why a name cannot be used, when the draft is locked, how the steps move, which keys
// the card carries, the footnote, and the texts of the review and the stage.
//
// Thread-safety: pure.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/views/create-drive/model/cd_context.h"
#include "app/views/create-drive/model/cd_draft.h"
#include "app/views/create-drive/model/cd_phase.h"

namespace pelk::app::views::createdrive {

// Spaces and tabs trimmed at both ends (line breaks kept), then composed (NFC).
std::string cleanName(std::string_view typed);
// driveNameProblem of the typed name; else, for a clean name one of `taken` equals with letter
// case ignored (accents counting): org + " already has a drive called " + name + ". Pick another
// name."; else none. An empty name has none.
std::optional<std::string> nameProblem(std::string_view typed, const CDContext& context);
// Not empty once cleaned, and no problem.
bool nameReady(std::string_view typed, const CDContext& context);
// Waiting, creating or created: nothing of the draft may change.
bool locked(const CDPhase& phase);

// Continue and Back: the next and previous step, staying put at either end.
CDStep stepAfter(CDStep step);
CDStep stepBefore(CDStep step);

// The card's keys for a step and a phase.
struct CDKeys {
  enum class Primary { none, goOn, create, busy, tryAgain };
  enum class Quiet { none, stopWaiting, changeName, close };
  Primary primary = Primary::none;
  std::string primaryTitle;  // "Continue", "Create drive", "Creating <name>", "Try again"; empty for none
  bool primaryEnabled = false;
  Quiet quiet = Quiet::none;
  std::string quietTitle;  // "Stop waiting", "Change the name", "Close"; empty for none
  bool backEnabled = false;
  bool operator==(const CDKeys&) const = default;
};
CDKeys keysFor(const CDDraft& draft, const CDContext& context, const CDPhase& phase);

// The line under the keys; none on the colour step and on review while locked.
std::optional<std::string> footnote(CDStep step, bool locked);

// "Only people you add", or "Everyone on " + org.
std::string whoCanOpenText(WhoCanOpen who, const std::string& org);
// The names of the picked members in pick order; ids the team lacks are skipped; none without a team.
std::vector<std::string> pickedNames(const std::vector<std::string>& adding,
                                     const std::optional<std::vector<TeamMember>>& team);
// "Nobody yet", or the first name, " and <n> more" for the others, ", at " and the level's title.
std::string peopleLine(const std::vector<std::string>& names, DriveAccess level);
// The colour in the palette's words, its letters as the draft holds them ("babygreen" reads "baby
// green", "Burnt-Copper" "Burnt Copper"); a name outside the palette with every "-" as a space.
std::string colourLabel(std::string_view colour);

// The review's heading.
struct CDHeading {
  std::string title, lead;
  bool operator==(const CDHeading&) const = default;
};
CDHeading reviewHeading(std::string_view typed, const CDPhase& phase);

// One status line of the review, of a first-run line's kind.
struct CDLine {
  enum class Kind { quiet, wait, warn, done };
  Kind kind = Kind::quiet;
  std::string text;
  bool operator==(const CDLine&) const = default;
};
// "quiet", "wait", "warn", "done".
std::string_view rawValue(CDLine::Kind kind);
std::vector<CDLine> reviewLines(std::string_view typed, const CDContext& context, const CDPhase& phase);

// One row of the review's summary.
struct CDReviewLine {
  std::string title, value;
  std::optional<std::string> line;
  std::optional<CDStep> change;  // none while locked, and for the last row
  bool swatch = false;           // the draft's colour drawn beside the value
  bool last = false;
  bool operator==(const CDReviewLine&) const = default;
};
std::vector<CDReviewLine> reviewRows(const CDDraft& draft, const CDContext& context, bool locked);

// The stage's title ("Your new drive" without a name), its line, and its accessibility label.
struct CDCaption {
  std::string title;
  bool placeholder = false;
  std::string line;
  std::string label;
  bool operator==(const CDCaption&) const = default;
};
CDCaption stageCaption(std::string_view typed, std::string_view colour, WhoCanOpen who, const std::string& org);

// The landing starts on a created and listed phase, once.
bool landsNow(const CDPhase& phase, bool landing);

}  // namespace pelk::app::views::createdrive
