// The words a version is shown with: its date, the name a copy of it is saved under, the device
// that replaced it, how long it is kept, its detail line, and the drive's retention in days. Dates
// are English whatever the person's language (the fixed formatters of posixDateFormatter), in the
// process's time zone; counts follow the person's locale.
//
// Thread-safety: pure functions, callable from any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/spine/daemon/file_records.h"

namespace pelk::app::views {

// A version's date text everywhere in the sheet and its sentences: "Mar 3, 4:05 PM".
std::string versionStampText(int64_t written_ms);
// The date inside a copy's file name, with a full stop where a file name cannot hold a colon:
// "Mar 3, 4.05 PM".
std::string copyStampText(int64_t written_ms);

// The file name of a copy of the version written at that moment: "clip (Mar 3, 4.05 PM).mov";
// only the last extension moves after the stamp ("archive.tar (…).gz"), and a name without one,
// or a hidden name whose only full stop opens it, takes the stamp after the whole name.
std::string versionCopyName(std::string_view name, int64_t written_ms);

// The device named in a version's actor, without the ", yyyy-MM-dd …" stamp a restore or copy
// label carries after it; none for an empty, blank or "unknown" actor.
std::optional<std::string> actorDevice(std::string_view actor);

// "Kept until " and the short day of the expiry (a time today, "Yesterday", else month and day)
// against now; empty for a version that does not expire.
std::string keptUntilText(const FileVersion& version, int64_t now_ms);

// The size in decimal units, and for an earlier version a device replaced, " · replaced by " and
// the device: "2.1 MB · replaced by Studio".
std::string versionDetailText(const FileVersion& version);

// The retention window in whole days, halves away from zero, at least 1.
int64_t retentionDays(uint64_t windowSeconds);
// "1 day", "30 days".
std::string daysText(int64_t days);

// A count with the grouping separators of the process's locale: "5,000" in English.
std::string groupedCount(uint64_t count);

}  // namespace pelk::app::views
