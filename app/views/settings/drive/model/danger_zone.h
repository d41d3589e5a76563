// The rules of a drive's Danger zone: what retiring the drive would do, as three tiles; the
// 30-day timeline; the retire button; the notices for the session and the retire's state; and the
// state an answer of the retire confirmation or of the service leads to.
//
// Thread-safety: plain values and pure functions (the texts read the process's locale and time
// zone).
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "app/services/settings/model/drive_settings.h"
#include "app/services/settings/model/notice_tone.h"
#include "app/services/settings/model/retire_state.h"
#include "app/services/settings/model/settings_confirm.h"
#include "app/services/settings/settings_outcome.h"

namespace pelk::app::views {

using DangerClock = std::chrono::system_clock::time_point;

// How long a retired drive is kept before it is deleted for good.
inline constexpr std::chrono::seconds kRetireKept{2'592'000};

struct Consequence {
  std::string symbol, value, line;
  bool operator==(const Consequence&) const = default;
};
// The tiles, in order: who loses the drive, its share links (only when it has any), its files.
std::vector<Consequence> retireConsequenceRows(const DriveSettings& drive);

// What the retire confirmation reads of the drive.
RetiringDrive retiringDriveOf(const DriveSettings& drive);

struct RetireTimeline {
  double fraction = 0;  // of the 30 days gone
  std::string left, middle, right;
  bool operator==(const RetireTimeline&) const = default;
};
RetireTimeline retireTimeline(const RetireState& state, DangerClock now);

struct RetireButton {
  std::string label;
  bool enabled = false;
  bool soon = false;  // drawn disabled beside "Coming soon"
  bool operator==(const RetireButton&) const = default;
};
RetireButton retireButton(const RetireState& state, bool signedIn, bool online, bool retireSoon);

struct DangerNotice {
  std::string text;
  NoticeTone tone = NoticeTone::quiet;
  // "signIn", "bringBack", "retry" or "" for none; `actionLabel` is what its key says.
  std::string action, actionLabel;
  bool operator==(const DangerNotice&) const = default;
};
// Signed out wins over offline; none while both hold.
std::optional<DangerNotice> accessNotice(bool signedIn, bool online);
std::optional<DangerNotice> stateNotice(const RetireState& state, const std::string& drive, DangerClock now);
// The outcome's line takes the tone every settings page gives an outcome (outcome_tone.h).

// Where an answer leaves the tab: its state, and the outcome it shows when that changes.
struct RetireStep {
  RetireState state;
  std::optional<SettingsOutcome> outcome;  // none: the outcome shown stays as it was
  bool operator==(const RetireStep&) const = default;
};
// The service's answer to the retire request.
RetireStep afterRetire(const SettingsOutcome& answer, DangerClock now);
// The confirmation's "Wait for them".
RetireStep waitingForUploads(const DriveSettings& drive);

}  // namespace pelk::app::views
