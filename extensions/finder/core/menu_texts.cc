/*
 * Derives the menu's texts from the selected items' flags and byte counts, with no state kept
 * between calls. A badge picks the wording of an item's line, and the selection summary counts
 * those badges. The free-up texts share one plan: its title prints the plan's figure, and the
 * uploading line appears only when that title is absent, so the two never show together.
 */
#include "extensions/finder/core/menu_texts.h"

#include <algorithm>
#include <array>

#include "app/spine/daemon/free_up_space.h"
#include "extensions/finder/core/finder_sync.h"

namespace pelk::finder {
namespace {

using app::FileProviderItem;
using app::byteCountText;
using app::views::Badge;

std::string B(uint64_t bytes) { return byteCountText(bytes); }

// part * 100 / whole, rounded down, without overflowing for sizes near the top of the range.
uint64_t percent(uint64_t part, uint64_t whole) {
  if (whole == 0) return 0;
  // The product is formed in 128 bits, since part * 100 can exceed 64 bits. With part 1 and whole
  // 3 the result is 33.
  const unsigned __int128 p = static_cast<unsigned __int128>(part) * 100 / whole;
  return static_cast<uint64_t>(p);
}

std::string lower(std::string_view text) {
  std::string out(text);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

// A reported local count wins, even when it is 0. Without one, a resident item is taken to be held
// in full and another item not at all.
uint64_t heldBytes(const FileProviderItem& item) {
  if (item.localBytes) return *item.localBytes;
  return item.resident ? item.size.value_or(0) : 0;
}

}  // namespace

uint64_t localHeldBytes(const FileProviderItem& item) {
  if (item.landing) return 0;
  const uint64_t held = heldBytes(item);
  // Owed bytes are capped at the held bytes so the unsigned subtraction cannot wrap: 2 MB held
  // with 3 MB owed gives 0.
  const uint64_t owedPart = item.owedBytes ? std::min(held, *item.owedBytes) : 0;
  return held - owedPart;
}

Badge badgeKind(const FileProviderItem& item) {
  const std::string id = FinderSync::fileBadgeId(item);
  // Keeps the id up to its first dash, or all of it when there is none, as find then returns npos.
  // An id that names no badge falls back to onlineOnly.
  return app::views::badgeFromRaw(id.substr(0, id.find('-'))).value_or(Badge::onlineOnly);
}

std::string itemStatusLine(const FileProviderItem& item) {
  const uint64_t s = item.size.value_or(0);
  const Badge k = badgeKind(item);
  const std::string label(app::views::emblemLabel(k));
  // Tested before the badge, so a save still landing reads this way even when it is also pinned.
  if (item.landing) return "On this device, saving to the drive (" + B(s) + ")";
  switch (k) {
    case Badge::onlineOnly:
      // Zero held bytes or an unknown size falls through to the plain label with the size, as the
      // other cases here do when their figures are missing.
      if (item.localBytes && *item.localBytes != 0 && s != 0)
        return "Partly on this device: " + B(*item.localBytes) + " of " + B(s);
      break;
    case Badge::downloading:
      if (item.localBytes && s != 0) return label + ", " + std::to_string(percent(std::min(s, *item.localBytes), s)) + "%";
      break;
    case Badge::uploading:
      if (item.owedBytes && *item.owedBytes != 0) return label + ", " + B(std::min(s, *item.owedBytes)) + " left";
      break;
    case Badge::failed: return label;
    case Badge::remoteUpload:
      // The owed part is what remains, so progress is its complement: 3000 owed of 4000 gives 25%.
      if (item.owedBytes && s != 0)
        return label + ", " + std::to_string(percent(s - std::min(s, *item.owedBytes), s)) + "%";
      break;
    default: break;
  }
  return label + " (" + B(s) + ")";
}

std::string selectionSummary(const Items& items) {
  if (items.empty()) return "";
  if (items.size() == 1) return itemStatusLine(items.front());
  // Indexed by the badge's numeric value, so those values must stay below the number of entries in
  // kAllBadges.
  std::array<size_t, std::size(app::views::kAllBadges)> counts{};
  for (const FileProviderItem& item : items) ++counts[static_cast<size_t>(badgeKind(item))];
  std::string line = std::to_string(items.size()) + " items: ";
  bool first = true;
  for (Badge kind : app::views::kAllBadges) {
    const size_t n = counts[static_cast<size_t>(kind)];
    if (n == 0) continue;
    line += (first ? "" : ", ") + std::to_string(n) + " " + lower(app::views::emblemLabel(kind));
    first = false;
  }
  return line;
}

std::string statusLine(const Items& items, const std::optional<app::Readiness>& readiness) {
  const std::string m = selectionSummary(items);
  // Readiness speaks for the selection only when it covers at least one file and every file in it
  // is pinned.
  if (!readiness || readiness->files == 0 || readiness->unpinned != 0) return m;
  const std::string of = readiness->files == 1 ? "" : " of " + std::to_string(readiness->files) + " files";
  // Damage is reported ahead of completeness and of missing bytes, so a failed check is not hidden
  // by download progress.
  if (readiness->damaged != 0)
    return "Could not download: " + std::to_string(readiness->damaged) + of + " failed the offline check";
  if (readiness->complete) return readiness->cannotVerify ? m + ", but the last check could not read it" : m;
  return "Downloading, " + B(readiness->missingBytes) + " still to fetch (" + std::to_string(readiness->incomplete) +
         of + ")";
}

std::string keepOfflineTitle(const Items& items) {
  uint64_t sum = 0;
  for (const FileProviderItem& item : items)
    if (!item.pinned && !item.landing) sum += item.size.value_or(0);
  return "Keep offline (" + B(sum) + ")";
}

std::optional<FreeUpPlan> freeUpPlan(const Items& items) {
  std::vector<const FileProviderItem*> candidates;
  for (const FileProviderItem& item : items) {
    if (item.landing) continue;
    const bool freeable = localHeldBytes(item) > 0;
    // A kept item with nothing owed is a candidate even with no bytes held, because it can still
    // stop being kept offline.
    const bool keptAndClear = item.pinned && !item.owed && item.owedBytes.value_or(0) == 0;
    if (freeable || keptAndClear) candidates.push_back(&item);
  }
  // Also true for an empty candidate list, so a selection with nothing to free gets no plan.
  if (std::none_of(candidates.begin(), candidates.end(), [](const FileProviderItem* i) { return i->pinned; }))
    return std::nullopt;
  // One candidate file without a reported count makes the whole figure unknown, since the sum
  // would rest on its assumed full size.
  for (const FileProviderItem* i : candidates)
    if (!i->isFolder && i->resident && !i->localBytes) return FreeUpPlan{0, true};
  FreeUpPlan plan;
  for (const FileProviderItem* i : candidates) plan.bytes += localHeldBytes(*i);
  return plan;
}

std::optional<std::string> freeUpTitle(const Items& items) {
  auto plan = freeUpPlan(items);
  if (!plan) return std::nullopt;
  if (plan->unknown) return std::string("Make Online Only");
  return "Make Online Only (" + B(plan->bytes) + ")";
}

std::optional<std::string> uploadingFirstLine(const Items& items) {
  if (freeUpTitle(items)) return std::nullopt;
  uint64_t sum = 0;
  for (const FileProviderItem& item : items)
    if (!item.isFolder && !item.landing) sum += item.owedBytes.value_or(0);
  if (sum == 0) return std::nullopt;
  return "Uploading first: " + B(sum) + " still to go";
}

}  // namespace pelk::finder
