/*
 * Converts an index row into a committed row, block by block, and gives up at the first block that
 * cannot be published. Each block's object key is cut down to its pack name, looked up in a map of
 * the packs met so far and replaced by that pack's position in the list.
 */
#include "daemon/core/publication/manifest/committed_row.h"

#include <algorithm>
#include <string>
#include <unordered_map>

#include "daemon/core/index/blocks/pack_key.h"
#include "platform/text.h"

namespace pelk::manifest {
namespace {

ManifestError refused(std::string text) { return ManifestError{ManifestError::NotPublishable{std::move(text)}}; }

// A committed pack name of this drive relative to its prefix: "c/{segment}/p/{name}" exactly.
bool committed_name(std::string_view relative) {
  // Counting the slashes as well holds the name to four segments, as in c/me/p/x.
  return std::count(relative.begin(), relative.end(), '/') == 3 && outbox::workspace_pack_key(relative).has_value();
}

}  // namespace

ManifestResult<CommittedRow> committed_row(const ManifestRow& row, std::string_view public_id,
                                           std::string_view parent_public_id, std::string_view prefix,
                                           uint64_t version) {
  CommittedRow out;
  out.public_id = std::string(public_id);
  out.version = version;
  out.parent_public_id = std::string(parent_public_id);
  out.name = row.name;
  out.dir = row.dir;
  out.size = static_cast<uint64_t>(row.size);
  out.mtime = static_cast<uint64_t>(row.mtime);
  out.streams = row.streams;
  out.blocks.reserve(row.blocks.size());
  std::unordered_map<std::string, uint32_t> position;
  for (const ManifestBlock& b : row.blocks) {
    if (!b.location) {
      return Err(refused("block " + std::to_string(b.idx) + " of " + platform::quoted(row.name) +
                         " has not shipped; its bytes are on this Mac only"));
    }
    const std::string& okey = b.location->okey;
    std::string_view relative;
    // The prefix is cut off through a view, because substr on the string itself would return a
    // temporary and leave relative dangling. A key outside the prefix leaves relative empty, which
    // has no slashes and is refused below.
    if (std::string_view(okey).starts_with(prefix)) relative = std::string_view(okey).substr(prefix.size());
    if (!committed_name(relative)) {
      return Err(refused("block " + std::to_string(b.idx) + " of " + platform::quoted(row.name) + " is located at " +
                         platform::quoted(okey) + ", which is not a committed pack of this drive"));
    }
    // The list's size is taken before it grows, so it is the new pack's position; a known pack
    // keeps its old one. Packs A, B, A give the list A, B and the positions 0, 1, 0.
    auto [at, fresh] = position.try_emplace(std::string(relative), static_cast<uint32_t>(out.packs.size()));
    if (fresh) out.packs.emplace_back(relative);
    out.blocks.push_back(CommittedBlock{b.idx, b.byte_offset, b.hash, b.len, at->second, b.location->offset,
                                        b.location->sealed_len});
  }
  return out;
}

}  // namespace pelk::manifest
