#include "daemon/core/durability/rebuild/index_state.h"

#include <sys/stat.h>

#include "daemon/core/index/floor_probe.h"
#include "daemon/core/index/index.h"

namespace pelk::rebuild {

IndexState openable(const std::string& index_path) {
  struct stat st {};
  if (::stat(index_path.c_str(), &st) != 0) return IndexState{IndexState::Kind::Missing, {}, {}};
  // Judged before the read-write open, which would replay the log of a damaged index and delete it:
  // the quarantine keeps the index and both files beside it as they were.
  if (auto damage = index::probe_damage(index_path)) return IndexState{IndexState::Kind::Unreadable, {}, *damage};
  auto opened = index::Index::open(index_path);
  if (opened) return IndexState{IndexState::Kind::Opens, {}, {}};
  const index::IndexError& e = opened.error();
  if (e.is<index::IndexError::InUse>()) return IndexState{IndexState::Kind::InUse, {}, {}};
  if (e.is<index::IndexError::NewerSchema>()) return IndexState{IndexState::Kind::NewerSchema, e, {}};
  return IndexState{IndexState::Kind::Unreadable, {}, e.display()};
}

bool needed(const std::string& root) {
  IndexState::Kind k = openable(root + "/index.sqlite").kind;
  return k == IndexState::Kind::Missing || k == IndexState::Kind::Unreadable;
}

}  // namespace pelk::rebuild
