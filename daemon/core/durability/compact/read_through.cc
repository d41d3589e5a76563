/*
 * Reads a block range by key and, when its pack is missing, follows recorded relocations to the
 * bytes. read_through_via() splits the key into prefix and pack name, follow() recurses hop by
 * hop, and read_through() drops the path taken. Each hop reads before it asks for relocations, so
 * a pack that is still there costs no lookup.
 */
#include "daemon/core/durability/compact/read_through.h"

#include <algorithm>

#include "daemon/core/durability/compact/error.h"
#include "daemon/core/durability/compact/relocation.h"
#include "daemon/core/index/blocks/pack_key.h"

namespace pelk::compact {

Result<std::optional<Followed>, std::string> follow(const RangedRead& read, const RelocationSource& source,
                                                    const std::string& prefix, const std::string& pack,
                                                    uint64_t offset, uint32_t length, int depth) {
  auto got = read(prefix + pack, offset, length);
  if (got) return std::optional<Followed>(Followed{std::move(got).value(), {}});
  // Only Missing leads on to the relocations; another store error does not show that the pack is
  // gone.
  if (got.error().kind != snapshot::StoreError::Kind::Missing) return Err(got.error().text());
  // Tested after the read, so a pack 16 hops away is still read and only a 17th hop is refused.
  if (depth >= kMaxHops) {
    return Err(prefix + pack + "@" + std::to_string(offset) + ": more than " + std::to_string(kMaxHops) +
               " relocations; refusing to follow a loop");
  }
  auto relocations = source({pack});
  if (!relocations) return Err(relocations.error());
  for (const Relocation& r : *relocations) {
    // The first relocation that holds the whole range decides; later ones are not tried, even if
    // its path finds nothing.
    auto at = mapped(r.ranges, offset, length);
    if (!at) continue;
    PELK_ASSIGN(auto further, follow(read, source, prefix, r.new_pack, *at, length, depth + 1));
    // Each level puts its own relocation in front as the recursion unwinds, which leaves the first
    // hop first.
    if (further) further->via.insert(further->via.begin(), r);
    return further;
  }
  return std::optional<Followed>();
}

Result<Followed, std::string> read_through_via(const RangedRead& read, const RelocationSource& source,
                                               const std::string& key, uint64_t offset, uint32_t length) {
  const size_t parts = static_cast<size_t>(std::count(key.begin(), key.end(), '/')) + 1;
  if (!outbox::workspace_pack_key(key) || parts <= 3) {
    auto got = read(key, offset, length);
    if (!got) return Err(got.error().text());
    return Followed{std::move(got).value(), {}};
  }
  // The pack name is the last four parts of the key (kind, segment, "p", the hex name); the store
  // prefix is what comes before them.
  size_t cut = key.size();
  // Each round steps back one slash: "a/b/c/dev/p/ab" gives the prefix "a/b/" and the pack
  // "c/dev/p/ab". A key of exactly four parts runs out of slashes, so the prefix is empty.
  for (int i = 0; i < 4 && cut != std::string::npos; i++) cut = cut == 0 ? std::string::npos : key.rfind('/', cut - 1);
  const std::string prefix = cut == std::string::npos ? "" : key.substr(0, cut + 1);
  const std::string pack = cut == std::string::npos ? key : key.substr(cut + 1);
  PELK_ASSIGN(auto found, follow(read, source, prefix, pack, offset, length, 0));
  if (!found) return Err(key + "@" + std::to_string(offset) + " is gone and no recorded compaction moved it");
  return std::move(*found);
}

Result<snapshot::Bytes, std::string> read_through(const RangedRead& read, const RelocationSource& source,
                                                  const std::string& key, uint64_t offset, uint32_t length) {
  PELK_ASSIGN(Followed found, read_through_via(read, source, key, offset, length));
  return std::move(found.bytes);
}

}  // namespace pelk::compact
