/*
 * Gives each name a sort key once, then stable-sorts folders before files and compares keys as
 * plain bytes. The keys come from an ICU collator for the locale; if one cannot be made or set up,
 * the UTF-8 names serve as keys, so the items still come back, in byte order within each group.
 */
#include "app/views/columns/model/column_order.h"

#include <unicode/coll.h>
#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

namespace pelk::app::views {

std::vector<MWItem> displayOrder(std::vector<MWItem> items, const std::string& locale) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Locale where = locale.empty() ? icu::Locale::getDefault() : icu::Locale(locale.c_str());
  std::unique_ptr<icu::Collator> collator(icu::Collator::createInstance(where, status));
  if (U_SUCCESS(status) && collator) {
    collator->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    // Secondary strength tells accents apart but not case: "Take.mov" and "take.mov" get equal
    // keys and stay in listing order.
    collator->setStrength(icu::Collator::SECONDARY);
  }
  const bool usable = U_SUCCESS(status) && collator;
  // Keys are made once per item: a 10,000-item folder compares each name many times.
  struct Keyed {
    std::string key;
    MWItem item;
  };
  std::vector<Keyed> keyed;
  keyed.reserve(items.size());
  for (MWItem& item : items) {
    std::string key;
    if (usable) {
      const icu::UnicodeString name = icu::UnicodeString::fromUTF8(item.name);
      // The call without a buffer only measures; the length includes the key's closing zero byte.
      const int32_t length = collator->getSortKey(name, nullptr, 0);
      key.resize(static_cast<size_t>(length));
      collator->getSortKey(name, reinterpret_cast<uint8_t*>(key.data()), length);
    } else {
      key = item.name;
    }
    keyed.push_back({std::move(key), std::move(item)});
  }
  std::stable_sort(keyed.begin(), keyed.end(), [](const Keyed& a, const Keyed& b) {
    if (a.item.isFolder != b.item.isFolder) return a.item.isFolder;
    return a.key < b.key;
  });
  std::vector<MWItem> out;
  out.reserve(keyed.size());
  for (Keyed& k : keyed) out.push_back(std::move(k.item));
  return out;
}

}  // namespace pelk::app::views
