// Named streams of an item. They are not content: writing one changes neither generation nor
// modification time, but it moves the map version and owes a manifest (through triggers).
#include "daemon/core/index/index.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/retain/save_link.h"

namespace pelk::index {
namespace {

IndexResult<std::optional<bool>> displaced_of(sql::Conn& c, int64_t id) {
  PELK_ASSIGN(auto d, c.query_int("SELECT displaced IS NOT NULL FROM files WHERE id = ?1", id));
  if (!d) return std::optional<bool>();
  return std::optional<bool>(*d != 0);
}

}  // namespace

IndexResult<std::vector<std::pair<std::string, int64_t>>> NamespaceOps::streams(int64_t id) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT name, length(CAST(data AS BLOB)) FROM streams WHERE file_id = ?1 "
                                         "ORDER BY name"));
  s.bind(1, id);
  std::vector<std::pair<std::string, int64_t>> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.emplace_back(s.text(0), s.int64(1));
  }
  return out;
}

IndexResult<std::optional<sql::Bytes>> NamespaceOps::stream(int64_t id, std::string_view name) {
  PELK_ASSIGN(sql::Stmt s, conn_.prepare("SELECT data FROM streams WHERE file_id = ?1 AND name = ?2"));
  s.bind(1, id).bind(2, name);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return std::optional<sql::Bytes>();
  return std::optional<sql::Bytes>(s.blob(0));
}

namespace {

// Writes to a live item run in an ordinary transaction. One that finds the item displaced rolls back
// and runs again under full durability, since it may create a late generation of a retained item.
template <class R, class F>
IndexResult<R> on_live_or_retained(NamespaceOps& ops, int64_t id, const char* label, F&& change) {
  bool retained = false;
  auto first = ops.transaction([&](sql::Conn& c) -> IndexResult<R> {
    PELK_ASSIGN(std::optional<bool> displaced, displaced_of(c, id));
    if (displaced.value_or(false)) {
      retained = true;
      return Err(IndexError::Stale{id, "it is retained"});  // only rolls back; never answered
    }
    return change(c);
  });
  if (!retained) return first;
  return retain::full(ops.conn(), label, change);
}

}  // namespace

IndexResult<int64_t> NamespaceOps::set_stream(int64_t id, std::string_view name, std::span<const uint8_t> data) {
  return on_live_or_retained<int64_t>(*this, id, "a stream write", [&](sql::Conn& c) -> IndexResult<int64_t> {
    PELK_ASSIGN(int64_t target, retain::writable(c, id, "a stream write"));
    PELK_TRY(c.run("INSERT INTO streams (file_id, name, data) VALUES (?1, ?2, ?3) "
                   "ON CONFLICT(file_id, name) DO UPDATE SET data = excluded.data",
                   target, name, sql::Blob{data}));
    return target;
  });
}

IndexResult<bool> NamespaceOps::remove_stream(int64_t id, std::string_view name) {
  return on_live_or_retained<bool>(*this, id, "a stream removal", [&](sql::Conn& c) -> IndexResult<bool> {
    // Look where a write would go first, so removing a stream that is not there makes nothing.
    PELK_ASSIGN(int64_t where, retain::write_target(c, id));
    PELK_ASSIGN(auto there, c.query_int("SELECT EXISTS (SELECT 1 FROM streams WHERE file_id = ?1 AND name = ?2)",
                                        where, name));
    if (there.value_or(0) == 0) return false;
    PELK_ASSIGN(int64_t target, retain::writable(c, id, "a stream removal"));
    PELK_TRY(c.run("DELETE FROM streams WHERE file_id = ?1 AND name = ?2", target, name));
    return true;
  });
}

}  // namespace pelk::index
