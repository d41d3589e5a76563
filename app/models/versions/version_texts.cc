/*
 * Turns a version's raw fields into display text: instants go through posixDateText or
 * relativeDayText, sizes through byteCountText, counts through ICU. versionCopyName builds on
 * copyStampText, and versionDetailText on actorDevice. Sizes, counts and expiries are clamped to
 * the signed 64-bit range before they are converted, so a huge value cannot turn negative.
 */
#include "app/models/versions/version_texts.h"

#include <unicode/locid.h>
#include <unicode/numberformatter.h>

#include <cmath>
#include <limits>

#include "app/design/labels/posix_date_formatter.h"
#include "app/design/labels/relative_day.h"
#include "app/spine/daemon/actor_label.h"
#include "app/spine/daemon/free_up_space.h"
#include "app/models/items/path_names.h"

namespace pelk::app::views {

std::string versionStampText(int64_t written_ms) { return design::posixDateText(u"MMM d, h:mm a", written_ms); }
std::string copyStampText(int64_t written_ms) { return design::posixDateText(u"MMM d, h.mm a", written_ms); }

std::string versionCopyName(std::string_view name, int64_t written_ms) {
  const std::string stamp = copyStampText(written_ms);
  const std::string extension = pathExtension(name);
  const std::string stem = nameWithoutExtension(name);
  // A name with an empty extension or stem, such as "Notes" or ".hidden", falls through and keeps
  // its whole text before the stamp.
  if (!extension.empty() && !stem.empty()) return stem + " (" + stamp + ")." + extension;
  return std::string(name) + " (" + stamp + ")";
}

std::optional<std::string> actorDevice(std::string_view actor) {
  std::string device = actorName(actor);
  if (device.empty()) return std::nullopt;
  return device;
}

std::string keptUntilText(const FileVersion& version, int64_t now_ms) {
  // Zero stands for no expiry; without this return it would be read as a moment in 1970.
  if (version.expires == 0) return {};
  // The expiry counts seconds and the day text takes milliseconds. The cap, 9223372036854775, is
  // the largest second count whose product with 1000 still fits int64_t.
  const uint64_t cap = static_cast<uint64_t>(std::numeric_limits<int64_t>::max() / 1000);
  const int64_t expires_ms = static_cast<int64_t>(std::min(version.expires, cap)) * 1000;
  return "Kept until " + design::relativeDayText(expires_ms, now_ms);
}

std::string versionDetailText(const FileVersion& version) {
  const uint64_t largest = static_cast<uint64_t>(std::numeric_limits<int64_t>::max());
  std::string size = byteCountText(std::min(version.size, largest));
  if ((version.flags & 0x01) == 0) {
    if (auto device = actorDevice(version.actor)) return size + " \u00b7 replaced by " + *device;
  }
  return size;
}

int64_t retentionDays(uint64_t windowSeconds) {
  const double days = std::round(static_cast<double>(windowSeconds) / 86400.0);
  // Half a day, 43200 s, gives 0.5 and rounds to 1; a shorter window rounds to 0 and is raised to
  // 1.
  return days < 1 ? 1 : static_cast<int64_t>(days);
}

std::string daysText(int64_t days) { return std::to_string(days) + (days == 1 ? " day" : " days"); }

std::string groupedCount(uint64_t count) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::UnicodeString text = icu::number::NumberFormatter::withLocale(icu::Locale::getDefault())
                                      .formatInt(static_cast<int64_t>(std::min<uint64_t>(
                                                     count, static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))),
                                                 status)
                                      .toString(status);
  // ICU calls do nothing once status holds a failure, so one check after both steps is enough.
  if (U_FAILURE(status)) return std::to_string(count);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pelk::app::views
