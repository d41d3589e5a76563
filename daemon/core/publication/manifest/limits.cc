/*
 * Checks a sealed length and a pack count against the publishing limits and builds the refusal
 * sentence only when one is exceeded.
 */
#include "daemon/core/publication/manifest/limits.h"

#include "daemon/core/publication/outbox/publish.h"

namespace pelk::manifest {

std::optional<std::string> too_large(uint64_t sealed_len, uint64_t packs) {
  if (sealed_len <= outbox::kMaxManifestBytes && packs <= outbox::kMaxPacks) return std::nullopt;
  constexpr uint64_t kMiB = 1024 * 1024;
  // The division rounds down, so 800.9 MiB is shown as 800 MiB.
  return "its manifest is " + std::to_string(sealed_len / kMiB) + " MiB in " + std::to_string(packs) +
         " packs, and a drive publishes at most " + std::to_string(outbox::kMaxManifestBytes / kMiB) + " MiB in " +
         std::to_string(outbox::kMaxPacks) +
         " packs (a 2 TiB file); its bytes stay on this Mac, unpublished, until it is smaller";
}

}  // namespace pelk::manifest
