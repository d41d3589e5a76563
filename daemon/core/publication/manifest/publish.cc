#include "daemon/core/publication/manifest/publish.h"

#include <algorithm>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "daemon/core/publication/manifest/names.h"
#include "daemon/core/publication/manifest/row.h"
#include "platform/threads.h"

namespace pelk::manifest {
namespace {

struct Item {
  int64_t id = 0;
  std::optional<ManifestRow> row;  // none: the file is gone
};

struct Done {
  int64_t id = 0;
  Hash digest{};
  uint64_t bytes = 0;  // 0 for a deleted manifest
};

struct Chunk {
  std::span<const Item> items;
  std::vector<Done> done;
  std::optional<ManifestError> failure;  // what stopped this chunk, if anything did
};

std::span<const uint8_t> bytes_of(const std::string& s) {
  return std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// Handles a chunk's items in order, until the first one that fails.
void run(Chunk& chunk, snapshot::Store& store, std::string_view prefix, const cipher::Cipher& cipher) {
  for (const Item& item : chunk.items) {
    const std::string aad = manifest::aad(cipher, item.id);
    const std::string object = key(prefix, cipher, item.id);
    if (!item.row) {
      auto removed = store.remove(object);
      if (!removed) {
        chunk.failure = ManifestError{ManifestError::Backend{std::move(removed).error()}};
        return;
      }
      chunk.done.push_back(Done{item.id, digest_of(std::nullopt), 0});
      continue;
    }
    const std::vector<uint8_t> body = encode(*item.row);
    auto sealed = cipher.seal_snapshot(bytes_of(aad), body);
    if (!sealed) {
      chunk.failure = ManifestError{ManifestError::Io{std::move(sealed).error()}};
      return;
    }
    auto put = store.put(object, *sealed);
    if (!put) {
      chunk.failure = ManifestError{ManifestError::Backend{std::move(put).error()}};
      return;
    }
    chunk.done.push_back(Done{item.id, digest_of(item.row), sealed->size()});
  }
}

ManifestError index_error(index::IndexError e) { return ManifestError{ManifestError::Index{std::move(e)}}; }

// Whether the authority has not taken the row's current version yet: an op is on its way or
// waits, or it lost a race that is not resolved. The mark is the publish loop's to clear then, and
// clearing it here would leave the version unsent for good.
ManifestResult<bool> owed_to_the_authority(index::Index& ix, int64_t id) {
  auto owed = ix.conn().query_int(
      "SELECT EXISTS (SELECT 1 FROM files f WHERE f.id = ?1 AND ("
      "EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = f.public_id) OR "
      "EXISTS (SELECT 1 FROM publication_lost l WHERE l.public_id = f.public_id) OR "
      "EXISTS (SELECT 1 FROM publication p WHERE p.public_id = f.public_id AND p.conflict IS NOT NULL)))",
      id);
  if (!owed) return Err(index_error(std::move(owed).error()));
  return owed->value_or(0) != 0;
}

}  // namespace

ManifestResult<Published> publish(index::Index& ix, snapshot::Store& store, std::string_view prefix,
                                  const cipher::Cipher& cipher, uint32_t limit) {
  auto owed = ix.manifests_owed(limit);
  if (!owed) return Err(index_error(std::move(owed).error()));
  if (owed->empty()) return Published{};

  // Every row is read before any upload starts: the workers never touch the index.
  std::vector<Item> items;
  items.reserve(owed->size());
  for (int64_t id : *owed) {
    auto row = ix.manifest_row(id);
    if (!row) return Err(index_error(std::move(row).error()));
    items.push_back(Item{id, std::move(row).value()});
  }

  const size_t per_chunk = std::max<size_t>(1, (items.size() + kPublishWorkers - 1) / kPublishWorkers);
  std::vector<Chunk> chunks;
  for (size_t at = 0; at < items.size(); at += per_chunk) {
    chunks.push_back(Chunk{std::span<const Item>(items).subspan(at, std::min(per_chunk, items.size() - at)), {}, {}});
  }
  platform::run_on_threads(chunks.size(), [&](size_t i) { run(chunks[i], store, prefix, cipher); });

  Published counts;
  std::vector<std::pair<int64_t, Hash>> made_good;
  std::optional<ManifestError> failure;
  for (Chunk& chunk : chunks) {
    for (const Done& d : chunk.done) {
      auto keep = owed_to_the_authority(ix, d.id);
      if (!keep) return Err(std::move(keep).error());
      if (!*keep) made_good.emplace_back(d.id, d.digest);
      if (d.bytes > 0) {
        ++counts.written;
      } else {
        ++counts.removed;
      }
      counts.bytes += d.bytes;
    }
    if (chunk.failure && !failure) failure = std::move(chunk.failure);
  }

  auto cleared = ix.manifests_published(made_good);
  if (!cleared) return Err(index_error(std::move(cleared).error()));
  auto still = ix.manifests_owed_count();
  if (!still) return Err(index_error(std::move(still).error()));
  if (failure) return Err(std::move(*failure));
  counts.owed = *still;
  return counts;
}

}  // namespace pelk::manifest
