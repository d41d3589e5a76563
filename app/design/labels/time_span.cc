/*
 * Cuts seconds into days, hours and minutes, takes the largest non-zero unit and the one just
 * below it, and lets ICU word them. The parts run from largest to smallest, so one index gives
 * both a unit's rank and its MeasureUnit. An empty text means either a span under a minute or an
 * ICU failure.
 */
#include "app/design/labels/time_span.h"

#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>

#include <memory>
#include <vector>

namespace pelk::design {
namespace {

// ICU formatters are not safe to share across threads for formatting; each thread keeps its own.
icu::MeasureFormat* formatter() {
  // A failed creation stays null for the thread's life and is not tried again.
  thread_local std::unique_ptr<icu::MeasureFormat> made = [] {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::MeasureFormat>(icu::Locale("en"), UMEASFMT_WIDTH_SHORT, status);
    return U_SUCCESS(status) ? std::move(f) : nullptr;
  }();
  return made.get();
}

}  // namespace

std::string shortSpanText(int64_t seconds) {
  if (seconds < 60) return {};
  const int64_t minutes = seconds / 60;
  // For example, 93,780 seconds are 1563 minutes: 1 day, 26 % 24 = 2 hours and 3 minutes.
  const int64_t parts[3] = {minutes / (24 * 60), minutes / 60 % 24, minutes % 60};
  icu::MeasureFormat* f = formatter();
  if (!f) return {};
  UErrorCode status = U_ZERO_ERROR;
  std::vector<icu::Measure> measures;
  // The search stops inside the array: with at least one whole minute, some part is not zero.
  int first = 0;
  while (parts[first] == 0) ++first;
  for (int unit = first; unit < 3 && unit < first + 2; ++unit) {
    if (parts[unit] == 0) continue;
    icu::MeasureUnit* made = unit == 0   ? icu::MeasureUnit::createDay(status)
                             : unit == 1 ? icu::MeasureUnit::createHour(status)
                                         : icu::MeasureUnit::createMinute(status);
    if (U_FAILURE(status)) return {};
    // The Measure adopts the unit, so it is not deleted here.
    measures.emplace_back(icu::Formattable(static_cast<double>(parts[unit])), made, status);
  }
  icu::UnicodeString text;
  icu::FieldPosition position(icu::FieldPosition::DONT_CARE);
  f->formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
  if (U_FAILURE(status)) return {};
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pelk::design
