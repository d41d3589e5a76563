// What the outbox holds per file, and the small changes the sender makes to an op in flight.
#include "daemon/core/index/index.h"
#include "daemon/core/index/outbox/fence.h"
#include "daemon/core/index/outbox/named.h"
#include "daemon/core/index/outbox/pending.h"
#include "daemon/core/index/retain/retain.h"

namespace pelk::index {
namespace {

// Collects the first column of every row, in the query's order. The query takes no bound values,
// and an error at any step discards the rows read so far.
IndexResult<std::vector<std::string>> texts(sql::Conn& c, const std::string& q) {
  PELK_ASSIGN(sql::Stmt s, c.cached(q));
  std::vector<std::string> out;
  while (true) {
    PELK_ASSIGN(bool row, s.step());
    if (!row) break;
    out.push_back(s.text(0));
  }
  return out;
}

}  // namespace

// Row 0 holds the drive's one layout. OR IGNORE leaves an existing row as it is, so a drive pinned
// earlier keeps its layout and the call still succeeds.
IndexResult<void> PublicationOps::pin_layout_2() {
  return retain::full(conn_, "pinning layout 2", [](sql::Conn& c) -> IndexResult<void> {
    PELK_TRY(c.run("INSERT OR IGNORE INTO drive_layout (only, layout) VALUES (0, 2)"));
    return {};
  });
}

IndexResult<std::optional<int64_t>> PublicationOps::pinned_layout() {
  PELK_ASSIGN(auto layout, conn_.query_int("SELECT layout FROM drive_layout WHERE only = 0"));
  return layout;
}

// None covers both an id with no row and a file that has been displaced; a caller cannot tell the
// two apart from this answer.
IndexResult<std::optional<int64_t>> PublicationOps::live_generation(int64_t id) {
  PELK_ASSIGN(auto generation, conn_.query_int("SELECT generation FROM files WHERE id = ?1 AND displaced IS NULL", id));
  return generation;
}

// No publication row reads as version 0. A row created by a lost race carries the version the
// losing op expected, not the winner's.
IndexResult<uint64_t> PublicationOps::published_version(std::string_view public_id) {
  PELK_ASSIGN(auto version, conn_.query_int("SELECT version FROM publication WHERE public_id = ?1", public_id));
  return static_cast<uint64_t>(version.value_or(0));
}

// None stands for three cases: no publication row, a row with a NULL digest (as a lost first
// publication leaves it), and a stored value of the wrong length.
IndexResult<std::optional<std::array<uint8_t, 32>>> PublicationOps::published_digest(std::string_view public_id) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT digest FROM publication WHERE public_id = ?1"));
  s.bind(1, public_id);
  PELK_ASSIGN(bool row, s.step());
  std::optional<std::array<uint8_t, 32>> out;
  if (row && !s.is_null(0)) {
    if (auto digest = s.hash(0)) out = *digest;  // any other length is no digest
  }
  return out;
}

// The winner's version, as a Conflict outcome stored it in publication_settle. It stays until a
// later Accepted outcome for the same file sets the column back to NULL.
IndexResult<std::optional<uint64_t>> PublicationOps::publication_conflict(std::string_view public_id) {
  PELK_ASSIGN(auto winner, conn_.query_int("SELECT conflict FROM publication WHERE public_id = ?1", public_id));
  if (!winner) return std::optional<uint64_t>{};
  return std::optional<uint64_t>{static_cast<uint64_t>(*winner)};
}

IndexResult<std::optional<outbox::PublishRequest>> PublicationOps::publication_pending(std::string_view public_id) {
  return outbox::pending(conn_, public_id);
}

// Goes from a file's row id to its public id, and only when an op is waiting under that public id.
// A displaced file gives none even if its op is still stored.
IndexResult<std::optional<std::string>> PublicationOps::publication_in_flight(int64_t id) {
  PELK_ASSIGN(auto public_id, conn_.query_text("SELECT f.public_id FROM files f JOIN publication_pending p "
                                               "ON p.public_id = f.public_id WHERE f.id = ?1 AND f.displaced IS NULL",
                                               id));
  return public_id;
}

IndexResult<outbox::Waiting> PublicationOps::publication_waiting(std::string_view public_id) {
  PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT parked, refused FROM publication_pending WHERE public_id = ?1"));
  s.bind(1, public_id);
  PELK_ASSIGN(bool row, s.step());
  if (!row) return outbox::Waiting{};
  if (s.int64(0) == 1) {
    // The statement still stands on its row, so its read is ended before outbox::incarnation
    // queries the same connection.
    s.reset();
    PELK_ASSIGN(uint64_t incarnation, outbox::incarnation(conn_));
    return outbox::Waiting{outbox::Waiting::Parked{incarnation}};
  }
  if (!s.is_null(1)) return outbox::Waiting{outbox::Waiting::Refused{s.text(1)}};
  return outbox::Waiting{};
}

// Matching op_id as well as public_id keeps a late failure of an earlier op from being counted
// against the one that replaced it. In that case no row changes and the call still succeeds.
IndexResult<void> PublicationOps::publication_deferred(const outbox::PublishRequest& sent, std::string_view failure) {
  PELK_TRY(conn_.run("UPDATE publication_pending SET attempts = attempts + 1, last_error = ?3 "
                     "WHERE public_id = ?1 AND op_id = ?2",
                     sent.public_id, sent.op_id, failure));
  return {};
}

// Ops with no live file behind them. A file row that is displaced does not count as live, so its
// op is listed too.
IndexResult<std::vector<std::string>> PublicationOps::publication_stranded() {
  return texts(conn_, "SELECT public_id FROM publication_pending p WHERE NOT EXISTS "
                      "(SELECT 1 FROM files f WHERE f.public_id = p.public_id AND f.displaced IS NULL) "
                      "ORDER BY public_id");
}

IndexResult<std::vector<std::pair<std::string, std::string>>> PublicationOps::publication_refused() {
  std::vector<std::pair<std::string, std::string>> refused;
  {
    // The inner block ends this statement before the loop below runs further queries through
    // outbox::named.
    PELK_ASSIGN(sql::Stmt s, conn_.cached("SELECT public_id, refused FROM publication_pending "
                                          "WHERE refused IS NOT NULL ORDER BY public_id"));
    while (true) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      refused.emplace_back(s.text(0), s.text(1));
    }
  }
  for (auto& [who, text] : refused) {
    // The public id is overwritten in place by the name found for it, so the list stays in public
    // id order, not name order. A failed lookup fails the whole call.
    PELK_ASSIGN(who, outbox::named(conn_, who));
  }
  return refused;
}

// Clears only the refusal. An op that is also parked stays parked, and publication_waiting keeps
// reporting it so.
IndexResult<void> PublicationOps::publication_retry_refused() {
  PELK_TRY(conn_.run("UPDATE publication_pending SET refused = NULL WHERE refused IS NOT NULL"));
  return {};
}

}  // namespace pelk::index
