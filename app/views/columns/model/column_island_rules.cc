/*
 * Pure rules that turn a column's items, phase and the offline flag into its body, count line and
 * offline notice.
 */
#include "app/views/columns/model/column_island_rules.h"

#include <unicode/locid.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <memory>

namespace pelk::app::views {

bool isAccessRefusal(std::string_view message) {
  std::string lower(message);
  // Taken as unsigned char because std::tolower is undefined for negative values, which UTF-8
  // bytes can be where char is signed.
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  constexpr std::array<std::string_view, 4> kRefusals = {"forbidden", "denied", "not permitted", "no access"};
  return std::any_of(kRefusals.begin(), kRefusals.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

ColumnBody columnBody(const MWColumn& column) {
  // Items outrank the phase, so a failed or repeated listing keeps its rows on screen. Without
  // items, "Permission denied" gives noAccess and "Timed out" gives failure.
  if (!column.items.empty()) return ColumnBody::rows;
  if (const auto* failed = std::get_if<MWPhase::Failed>(&column.phase.state))
    return isAccessRefusal(failed->sentence) ? ColumnBody::noAccess : ColumnBody::failure;
  if (std::holds_alternative<MWPhase::Loading>(column.phase.state)) return ColumnBody::listing;
  return ColumnBody::empty;
}

std::string itemCountText(size_t count, const std::string& locale) {
  if (count == 0) return {};
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  std::unique_ptr<icu::NumberFormat> format(icu::NumberFormat::createInstance(where, status));
  std::string number;
  // Under en_US 1200 reads "1,200 items"; if ICU can't make a formatter, the plain digits give
  // "1200 items".
  if (U_SUCCESS(status) && format) {
    icu::UnicodeString text;
    format->format(static_cast<int64_t>(count), text);
    text.toUTF8String(number);
  } else {
    number = std::to_string(count);
  }
  return number + (count == 1 ? " item" : " items");
}

// One file on the device is enough to withhold the notice. Folders don't count either way, so an
// empty or folders-only column gets none.
bool showsOfflineNotice(const std::vector<MWItem>& items, bool offline) {
  if (!offline) return false;
  bool anyFile = false;
  for (const MWItem& item : items) {
    if (item.isFolder) continue;
    if (isOnDevice(item)) return false;
    anyFile = true;
  }
  return anyFile;
}

}  // namespace pelk::app::views
