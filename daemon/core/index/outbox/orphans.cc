// Files whose deletion is still owed to the authority: a version of them was accepted, and no live
// file bears their public id any more.
#include <algorithm>

#include "daemon/core/index/index.h"
#include "daemon/core/index/retain/save_link.h"

namespace pelk::index {

IndexResult<std::vector<std::string>> PublicationOps::publication_orphans() {
  // A file deleted within the save-link window may still be continued by a save that takes its
  // name, keeping its public id, so its tombstone waits until the window has passed.
  const int64_t cut_off = std::max<int64_t>(0, now_millis() - retain::SAVE_LINK_MS);
  // Retained rows of files that bore the public id: how recently one left, and how deep it was.
  static const std::string kRetainedOf =
      "FROM retained r JOIN files f ON f.id = r.id WHERE f.public_id = p.public_id";
  PELK_ASSIGN(sql::Stmt s,
              conn_.cached("SELECT p.public_id FROM publication p "
                           "WHERE p.kind = 'live' AND p.version > 0 AND p.conflict IS NULL "
                           "AND NOT EXISTS (SELECT 1 FROM files f WHERE f.public_id = p.public_id "
                           "AND f.displaced IS NULL) "
                           "AND NOT EXISTS (SELECT 1 FROM publication_pending q WHERE q.public_id = p.public_id) "
                           "AND NOT EXISTS (SELECT 1 " + kRetainedOf + " AND r.at > ?1) "
                           "ORDER BY (SELECT MAX(length(r.path) - length(replace(r.path, '/', ''))) " +
                           kRetainedOf + ") DESC, p.public_id"));
  s.bind(1, cut_off);
  std::vector<std::string> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(s.text(0));
  }
  return out;
}

}  // namespace pelk::index
