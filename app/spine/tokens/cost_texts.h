// The cost and consequence lines the safeguarded questions show: what clearing a cache frees and
// how long its files take to come back, what an eject interrupts, what a restart of the cloud link
// means, and what is left behind when this device signs out or is revoked. Byte counts are
// decimal (1000-based); durations name at most two units in full ("1 minute, 40 seconds").
// Thread-safety: pure functions; any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/spine/tokens/eject_probe.h"

namespace pelk::spine {

// At most two units of days, hours, minutes and seconds, largest first, zero units left out
// ("2 hours", "1 minute, 40 seconds", "0 seconds"); "an unknown time" for a negative or
// unmeasurable number.
std::string durationText(double seconds);

// "Frees [up to ]N on this device[, not the K you keep offline]." then, when something is freed,
// how the files come back, with the download time at a measured rate when one is known. A rate
// that is not a finite positive number, or whose Mbps is no whole number this device can hold,
// leaves the time out.
std::string clearCacheCostLine(uint64_t freed, uint64_t kept, bool up_to, std::optional<double> speed,
                               std::optional<double> age);

// The open files and who holds them, or why nobody could tell; empty when nothing is open.
std::string ejectCostLine(const std::string& drive_name, const EjectProbe& probe);

// The caller's opening clause, what a restart of the cloud link does, what stays owed through it,
// and the caller's closing words.
std::string restartCostLine(const std::string& prefix, uint64_t owed, const std::string& suffix);

// The explanation beside the command that restarts the cloud link; `owed` is a byte-count text.
std::string restartCloudLinkText(const std::optional<std::string>& owed);

// What stays on this device after it signed out or was revoked; nothing when nothing is owed.
std::optional<std::string> leaveOutcomeText(uint64_t owed, bool revoked);

}  // namespace pelk::spine
