// TrayActivityPlan: how the activity tab (and the main window's transfers panel) sorts this device's
// transfer rows. Rows that need the person (an action to offer, a wait for the cloud, a pause, a
// landing that does not finish by itself) come first, in their order; the rest fold into one group
// of uploads and one of downloads, each summed up by its figures, title and progress line. A
// transfer row's bar takes its tint from the same rules.
//
// Thread-safety: pure functions of their arguments.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/transfer.h"

namespace pelk::app::views {

using models::Transfer;

struct TrayActivityPlan {
  enum class Kind : uint8_t { up, down };

  struct Group {
    Kind kind = Kind::up;
    std::vector<Transfer> rows;  // never empty, in the order of the input rows

    // "up" or "down": what views remember an open group by.
    std::string_view id() const;
    // The sum of the rows' measured rates; none when no row has one (a known 0 stays 0).
    std::optional<double> rate() const;
    // Done over total, 1 when the rows hold no bytes.
    double fraction() const;
    // "Uploading 1 file", "Downloading 12 files".
    std::string title() const;
    // "under a minute left, 2 MB of 10 MB", "5 MB of 10 MB, measuring", "…, waiting".
    std::string line() const;
    bool operator==(const Group&) const = default;
  };

  std::vector<Transfer> attention;
  std::vector<Group> groups;  // the up group, then the down group, each only when it has rows
  // The rows that still move or wait on something that comes back by itself: every row but the
  // copies kept for the person, which only the person clears. The tab is settled ("Nothing
  // moving") with none, however many kept copies it lists.
  size_t moving = 0;
  // The kept copies of saves that never reached their drive, which the tab clears all at once.
  size_t neverLanded = 0;
  bool operator==(const TrayActivityPlan&) const = default;

  static TrayActivityPlan make(const std::vector<Transfer>& rows);
};

// A download that waits by itself: nothing owed, and retried while the cloud does not answer, or
// paused.
bool downloadWaits(const Transfer& row);
// Whether the row is drawn as failed (its glyph and its bar): a download halted for a reason other
// than a pause, a landing that is full or kept, or a row held by an ended sign-in.
bool showsFailure(const Transfer& row);

// A copy kept on this device for the person (its file left the drive, or the save never reached
// it): nothing moves it but the person.
bool onlyAPersonClears(const Transfer& row);

// Whether the row belongs among the attention rows: an action to offer, a download waiting for the
// cloud or paused, or a landing in any state but finishing.
bool needsAttention(const Transfer& row);

// The bytes still to move over the rows (each row's bytesLeft).
uint64_t bytesLeft(const std::vector<Transfer>& rows);

// The time text of a group's line for that many seconds left: "under a minute" below 60 (or not a
// number); otherwise rounded up to whole minutes in at most two short units of days, hours and
// minutes ("2 min", "1 hr, 5 min", "3 days, 4 hr"); "a while" when it is too long to write.
std::string timeLeftText(double seconds);

// The design token of a transfer row's bar: signalDanger when it needs an action, transferUploading
// while something is owed, ink3 while a download waits, transferUploading for a landing, else
// transferDownloading.
std::string_view transferTint(const Transfer& row);
// A group's bar: transferUploading for uploads, transferDownloading for downloads.
std::string_view groupTint(TrayActivityPlan::Kind kind);

}  // namespace pelk::app::views
