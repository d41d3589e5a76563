/*
 * Keeps a per-thread cache of ICU formatters keyed by pattern and formats dates through it. A
 * lookup makes the formatter on a miss, then matches its time zone to the process default before
 * handing it out, so posixDateText does no zone handling itself.
 */
#include "app/design/labels/posix_date_formatter.h"

#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <map>
#include <memory>

namespace pelk::design {

icu::SimpleDateFormat* posixDateFormatter(std::u16string_view pattern) {
  // std::less<> lets find take the view without building a string.
  thread_local std::map<std::u16string, std::unique_ptr<icu::SimpleDateFormat>, std::less<>> made;
  auto at = made.find(pattern);
  if (at == made.end()) {
    UErrorCode status = U_ZERO_ERROR;
    auto f = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString(pattern.data(), static_cast<int32_t>(pattern.size())), icu::Locale("en_US_POSIX"), status);
    // A refused pattern is stored as null, so this thread does not ask ICU about it again.
    at = made.emplace(std::u16string(pattern), U_SUCCESS(status) ? std::move(f) : nullptr).first;
  }
  icu::SimpleDateFormat* f = at->second.get();
  if (f) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
    // adoptTimeZone takes ownership, hence the release.
    if (*zone != f->getTimeZone()) f->adoptTimeZone(zone.release());
  }
  return f;
}

std::string posixDateText(std::u16string_view pattern, int64_t ms) {
  icu::SimpleDateFormat* f = posixDateFormatter(pattern);
  if (!f) return {};
  icu::UnicodeString text;
  f->format(static_cast<UDate>(ms), text);
  std::string out;
  text.toUTF8String(out);
  return out;
}

}  // namespace pelk::design
