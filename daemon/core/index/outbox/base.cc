// What an accepted version was built from: the local generation and the digest of its streams,
// against which a later change from another Mac is compared.
#include "daemon/core/index/index.h"
#include "daemon/core/publication/adopt/streams_digest.h"

namespace pelk::index {

IndexResult<void> PublicationOps::publication_base(std::string_view public_id, int64_t id, int64_t generation,
                                                   const std::vector<manifest::Stream>& streams) {
  const manifest::Hash digest = adopt::streams_digest(streams);
  return transaction([&](sql::Conn& c) -> IndexResult<void> {
    PELK_TRY(c.run("UPDATE publication SET adopted_generation = ?3, base_streams = ?4 WHERE public_id = ?1 "
                   "AND EXISTS (SELECT 1 FROM files WHERE id = ?2 AND public_id = ?1 AND displaced IS NULL)",
                   public_id, id, generation, sql::Blob{std::span<const uint8_t>(digest)}));
    PELK_TRY(c.run("INSERT OR IGNORE INTO published_rows (id, generation) VALUES (?1, ?2)", id, generation));
    return {};
  });
}

}  // namespace pelk::index
