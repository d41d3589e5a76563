/*
 * Builds the sentences that state what an action costs, each joined piece by piece from the
 * caller's figures. Byte counts go through bytesText and lengths of time through durationText, so
 * the lines share one wording for each. Optional clauses, such as the bytes kept offline or still
 * owed, are left out when their figure is zero or absent. The functions keep no state.
 */
#include "app/spine/tokens/cost_texts.h"

#include <cmath>
#include <limits>

#include "app/spine/daemon/free_up_space.h"

namespace pelk::spine {

namespace {

// "0 GB" for nothing, the decimal byte count otherwise.
std::string bytesText(uint64_t bytes) { return bytes == 0 ? "0 GB" : app::byteCountText(bytes); }

// Rounded to the nearest whole second, at least one.
double atLeastOneSecond(double seconds) { return std::max(1.0, std::round(seconds)); }

}  // namespace

std::string durationText(double seconds) {
  // The upper bound keeps the cast below in range, since converting a double too large for
  // uint64_t is undefined. isfinite also turns away NaN, which neither comparison would catch.
  if (!std::isfinite(seconds) || seconds < 0 || seconds >= 1e15) return "an unknown time";
  struct Unit {
    uint64_t size;
    const char* one;
    const char* many;
  };
  static constexpr Unit kUnits[] = {{86400, "day", "days"}, {3600, "hour", "hours"}, {60, "minute", "minutes"},
                                    {1, "second", "seconds"}};
  // Fractions are cut off, not rounded, so a caller that wants the nearest second rounds first.
  uint64_t left = static_cast<uint64_t>(seconds);
  // The search stops at seconds at the latest, so 0 still gets a unit: first is 3 and the text is
  // "0 seconds".
  size_t first = 0;
  while (first < 3 && left < kUnits[first].size) ++first;
  std::string out;
  // Looks at the first unit and the one after it, and drops the rest: 7259 gives 2 hours, then 0
  // minutes, and the 59 seconds left over are not reached, so the text is "2 hours".
  for (size_t i = first; i < std::size(kUnits) && i < first + 2; ++i) {
    const uint64_t n = left / kUnits[i].size;
    left %= kUnits[i].size;
    if (n == 0 && !(i == first && first == 3)) continue;
    if (!out.empty()) out += ", ";
    out += std::to_string(n) + " " + (n == 1 ? kUnits[i].one : kUnits[i].many);
  }
  return out;
}

std::string clearCacheCostLine(uint64_t freed, uint64_t kept, bool up_to, std::optional<double> speed,
                               std::optional<double> age) {
  std::string line = "Frees ";
  if (up_to) line += "up to ";
  line += bytesText(freed) + " on this device";
  if (kept > 0) line += ", not the " + bytesText(kept) + " you keep offline";
  line += ".";
  // With nothing freed there is nothing to download again, so the speed and age are not looked at.
  if (freed == 0) return line;
  line += " Your files stay on the drive and download again when you open them";
  if (speed && std::isfinite(*speed) && *speed > 0) {
    // Bytes a second to megabits a second: 10,000,000 * 8 / 1,000,000 is 80.
    const double mbps = std::round(*speed * 8 / 1'000'000);
    // Half the int64_t maximum keeps the cast below in range. A product that overflowed to
    // infinity fails here too.
    if (mbps <= static_cast<double>(std::numeric_limits<int64_t>::max() / 2)) {
      line += ", about " + durationText(atLeastOneSecond(static_cast<double>(freed) / *speed)) + " at the " +
              std::to_string(static_cast<int64_t>(mbps)) + " Mbps this device measured";
      // The age is that of the measurement, so it appears only after a rate.
      if (age) line += " " + durationText(atLeastOneSecond(*age)) + " ago";
    }
  }
  return line + ".";
}

std::string ejectCostLine(const std::string& drive_name, const EjectProbe& probe) {
  switch (probe.kind) {
    case EjectProbe::Kind::some:
      return std::to_string(probe.count) + " open file" + (probe.count == 1 ? "" : "s") + " on this drive, in " +
             probe.who + ". " + "Ejecting now can lose whatever has not been saved.";
    case EjectProbe::Kind::unknown:
      return "Could not check what has " + drive_name + " open: " + probe.why + ". Ejecting now interrupts " +
             "anything still saving to it, and this device cannot tell you how many files that is.";
    case EjectProbe::Kind::none:
      break;
  }
  return {};
}

std::string restartCostLine(const std::string& prefix, uint64_t owed, const std::string& suffix) {
  std::string line = prefix + " PELK DRIVE restarts the part of itself that talks to the cloud. " +
                     "Your drives stay in Files, and for up to a minute uploads and downloads wait, then carry on.";
  if (owed > 0) {
    line += " " + bytesText(owed) + " saved on this device hasn't uploaded yet. " +
            "It stays on this device through the restart and uploads once it's back.";
  }
  if (!suffix.empty()) line += " " + suffix;
  return line;
}

std::string restartCloudLinkText(const std::optional<std::string>& owed) {
  std::string text =
      "This restarts the part of PELK DRIVE that talks to the cloud. Your drives stay in Files and nothing is "
      "ejected.\n\nFor up to a minute, downloads and uploads pause and show as waiting in Transfers, then pick up "
      "where they stopped. Files already on this device stay on this device.";
  // Continues the paragraph about files on this device, so it has to be added before the blank
  // line that opens the next one.
  if (owed) text += " That includes " + *owed + " saved here and not uploaded yet, which uploads once it is back.";
  text += "\n\nUse it when a drive stops responding, or nothing in Transfers has moved for a few minutes. A download "
          "that drops for a moment tries again on its own, so most days you will not need this.";
  return text;
}

std::optional<std::string> leaveOutcomeText(uint64_t owed, bool revoked) {
  // Tested before revoked is looked at, so both endings answer nothing when nothing is owed.
  if (owed == 0) return std::nullopt;
  std::string text = revoked ? "This device is revoked, and your files weren't touched. "
                             : "You're signed out, and your files weren't touched. ";
  text += bytesText(owed) + " saved on this device hadn't uploaded yet. ";
  text += revoked ? "It stays here, on this device only, and cannot upload while this device is revoked."
                  : "It stays here, on this device only, and uploads when you sign in here again.";
  return text;
}

}  // namespace pelk::spine
