/*
 * Evicts materialized items from the suite's drive domains, or from one drive's, and words the
 * outcome as a line of text. Storage is measured before and after the loop, so freed is a
 * difference on disk, not a sum of item sizes. An item that fails to evict counts as kept and the
 * loop goes on.
 */
#include "app/spine/evict/evict_all.h"

#include <string_view>
#include <vector>

#include "app/spine/evict/cloud_storage.h"

namespace pelk::spine {
namespace {

constexpr std::string_view kDriveIdAlphabet = "0123456789abcdefghjkmnpqrstvwxyz";

bool isDomainOf(const std::string& domain, const std::string& only) {
  // Relies on listDriveDomains having matched the prefix, since substr throws when the name is
  // shorter.
  const std::string_view id = std::string_view(domain).substr(std::string_view(kDriveDomainPrefix).size());
  if (id.size() != 26) return false;
  for (char c : id)
    if (kDriveIdAlphabet.find(c) == std::string_view::npos) return false;
  return id == only;
}

}  // namespace

Eviction evictAll(DomainManager& manager, const std::string& home, const std::optional<std::string>& only) {
  const uint64_t before = legacyStorageBytes(home);
  Eviction out;
  for (const std::string& domain : listDriveDomains(manager)) {
    if (only && !isDomainOf(domain, *only)) continue;
    // Only the first page: a domain with more items gives up the rest to a later run.
    const std::optional<DomainPage> page = manager.materialized(domain, "");
    if (!page) continue;
    for (const DomainItem& item : page->items) {
      if (manager.evict(domain, item.id)) {
        ++out.evicted;
      } else {
        ++out.kept;
      }
    }
  }
  const uint64_t after = legacyStorageBytes(home);
  // Storage may grow meanwhile: 100 before and 150 after gives 0, not a wrapped unsigned number.
  out.freed = before > after ? before - after : 0;
  return out;
}

std::string evictionLine(const Eviction& e) {
  return "evicted " + std::to_string(e.evicted) + " item(s), freed " + std::to_string(e.freed) + " bytes; " +
         std::to_string(e.kept) + " kept offline";
}

}  // namespace pelk::spine
