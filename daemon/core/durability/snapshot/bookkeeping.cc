/*
 * Keeps the index's side of publishing in SQLite: the lineage, the pending generation, the
 * retained generations with their references, and the mark a restore left. A publish goes through
 * record_pending, record_sealed and finish in that order; steps that touch several tables run in
 * one transaction, so an interruption leaves them whole or undone. reconcile then compares the
 * pending row with HEAD and either finishes the publish, drops the record, or removes the body as
 * well.
 */
#include "daemon/core/durability/snapshot/bookkeeping.h"

#include <algorithm>
#include <cstring>
#include <set>

#include "daemon/core/durability/snapshot/last_seen.h"

namespace pelk::snapshot {
namespace {

// A failed statement on this connection, mapped by the SQLite rule.
SnapshotError failed(sql::Conn& conn, const sql::SqlError& e) { return SnapshotError::from_sql(e, conn.raw()); }

// Refuses a blob of the wrong size before copying, so a bad column neither overruns out nor fills
// it in part.
template <size_t N>
bool to_array(const sql::Bytes& bytes, std::array<uint8_t, N>& out) {
  if (bytes.size() != N) return false;
  std::memcpy(out.data(), bytes.data(), N);
  return true;
}

sql::Blob blob(std::span<const uint8_t> bytes) { return sql::Blob{bytes}; }
// SQLite integers are signed 64-bit; the readers below cast back, so a value makes the round trip
// unchanged.
int64_t s64(uint64_t v) { return static_cast<int64_t>(v); }

// Runs `work` inside one transaction on the connection; any failure rolls all of it back.
template <class F>
SnapshotResult<void> in_transaction(sql::Conn& conn, F&& work) {
  if (auto r = conn.exec("BEGIN DEFERRED"); !r) return Err(failed(conn, r.error()));
  if (auto r = work(); !r) {
    conn.rollback();
    return Err(failed(conn, r.error()));
  }
  if (auto r = conn.commit(); !r) {
    conn.rollback();
    return Err(failed(conn, r.error()));
  }
  return {};
}

// The row is keyed by only = 0, so the first publish inserts it and later ones overwrite it.
sql::SqlResult<void> upsert_lineage(sql::Conn& conn, const Generation& published, uint64_t map_version) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(
                               "INSERT INTO snapshot_state (only, generation, digest, map_version, at) VALUES (0, ?1, ?2, ?3, ?4)\n"
                               "  ON CONFLICT(only) DO UPDATE SET generation = excluded.generation, digest = excluded.digest,\n"
                               "  map_version = excluded.map_version, at = excluded.at"));
  s.bind(1, s64(published.generation)).bind(2, blob(published.digest)).bind(3, s64(map_version)).bind(4, s64(published.at));
  return s.run();
}

// The query's statement is closed before the deletes, so the table does not change under an open
// read. With rows 4, 5, 6 and a HEAD list of 5, 6, 7, this drops 4; retain then adds 7.
sql::SqlResult<void> keep_only(sql::Conn& conn, const std::vector<Generation>& generations) {
  std::set<uint64_t> wanted;
  for (const Generation& g : generations) wanted.insert(g.generation);
  std::vector<int64_t> dropped;
  {
    PELK_ASSIGN(sql::Stmt s, conn.prepare("SELECT generation FROM snapshot_generations"));
    for (;;) {
      PELK_ASSIGN(bool row, s.step());
      if (!row) break;
      if (!wanted.contains(static_cast<uint64_t>(s.int64(0)))) dropped.push_back(s.int64(0));
    }
  }
  for (int64_t g : dropped) PELK_TRY(conn.run("DELETE FROM snapshot_generations WHERE generation = ?1", g));
  return {};
}

// refs_known is offered as 1 only for the generation just published, whose references this index
// recorded. MAX keeps a 1 from an earlier publish: when 7 follows 6, the row of 6 is offered 0 and
// stays at 1.
sql::SqlResult<void> retain(sql::Conn& conn, const std::vector<Generation>& generations, const Generation& published) {
  PELK_ASSIGN(sql::Stmt s, conn.prepare(
                               "INSERT INTO snapshot_generations (generation, refs_known) VALUES (?1, ?2)\n"
                               "  ON CONFLICT(generation) DO UPDATE SET refs_known = MAX(refs_known, excluded.refs_known)"));
  for (const Generation& g : generations) {
    s.reset();
    s.bind(1, s64(g.generation)).bind(2, g.generation == published.generation ? 1 : 0);
    PELK_TRY(s.run());
  }
  return {};
}

// Whether HEAD lists the pending generation itself: its number, id and digest together.
bool head_lists(const HeadState& head, const Pending& p) {
  const auto* present = std::get_if<Present>(&head);
  // A pending row without a digest was not sealed yet, so it cannot be matched to an entry of
  // HEAD.
  if (!present || !p.digest) return false;
  return std::any_of(present->generations.begin(), present->generations.end(), [&](const Generation& g) {
    return g.generation == p.generation && g.id == p.id && g.digest == *p.digest;
  });
}

}  // namespace

SnapshotResult<std::optional<Lineage>> lineage(sql::Conn& conn) {
  auto s = conn.prepare("SELECT generation, digest FROM snapshot_state");
  if (!s) return Err(failed(conn, s.error()));
  auto row = s->step();
  if (!row) return Err(failed(conn, row.error()));
  if (!*row) return std::optional<Lineage>{};
  Lineage l{static_cast<uint64_t>(s->int64(0)), {}};
  // A lineage that cannot be read is an error; answering none would make this index look like one
  // that never published.
  if (!to_array(s->blob(1), l.digest))
    return Err(SnapshotError::db(sql::SqlError{0, "the lineage's digest is not 32 bytes"}, false));
  return std::optional<Lineage>{l};
}

SnapshotResult<std::optional<Pending>> pending(sql::Conn& conn) {
  auto s = conn.prepare("SELECT generation, id, digest, map_version FROM snapshot_pending");
  if (!s) return Err(failed(conn, s.error()));
  auto row = s->step();
  if (!row) return Err(failed(conn, row.error()));
  if (!*row) return std::optional<Pending>{};
  Pending p;
  p.generation = static_cast<uint64_t>(s->int64(0));
  if (!to_array(s->blob(1), p.id))
    return Err(SnapshotError::db(sql::SqlError{0, "the pending generation's id is not 16 bytes"}, false));
  if (!s->is_null(2)) {
    Digest d{};
    if (!to_array(s->blob(2), d))
      return Err(SnapshotError::db(sql::SqlError{0, "the pending generation's digest is not 32 bytes"}, false));
    p.digest = d;
  }
  if (!s->is_null(3)) p.map_version = static_cast<uint64_t>(s->int64(3));
  return std::optional<Pending>{p};
}

SnapshotResult<std::optional<PassedOver>> passed_over(sql::Conn& conn) {
  auto s = conn.prepare("SELECT generation, digest FROM snapshot_passed_over");
  if (!s) return Err(failed(conn, s.error()));
  auto row = s->step();
  if (!row) return Err(failed(conn, row.error()));
  if (!*row) return std::optional<PassedOver>{};
  PassedOver m{static_cast<uint64_t>(s->int64(0)), {}};
  // A mark that is not a digest names nothing: it can never match HEAD's last entry.
  if (!to_array(s->blob(1), m.digest)) return std::optional<PassedOver>{};
  return std::optional<PassedOver>{m};
}

SnapshotResult<void> record_pending(sql::Conn& conn, uint64_t generation, const BodyId& id, uint64_t at) {
  // REPLACE deletes the old row first, so digest, len and map_version of an earlier attempt do not
  // carry over to the new one.
  auto r = conn.run("INSERT OR REPLACE INTO snapshot_pending (only, generation, id, at) VALUES (0, ?1, ?2, ?3)",
                    s64(generation), blob(id), s64(at));
  if (!r) return Err(failed(conn, r.error()));
  return {};
}

SnapshotResult<void> record_sealed(sql::Conn& conn, uint64_t generation, const Digest& digest, uint64_t len,
                                   uint64_t map_version, const std::vector<std::string>& refs) {
  // Digest and references commit together, so a pending row with a digest has its whole reference
  // list, and reconcile can finish it later without reading the body.
  return in_transaction(conn, [&]() -> sql::SqlResult<void> {
    // Has no WHERE because the table holds a single pending row; record_pending must have put it
    // there, or the update changes nothing.
    PELK_TRY(conn.run("UPDATE snapshot_pending SET digest = ?1, len = ?2, map_version = ?3", blob(digest), s64(len),
                      s64(map_version)));
    PELK_ASSIGN(sql::Stmt s, conn.prepare("INSERT OR IGNORE INTO snapshot_refs (okey, generation) VALUES (?1, ?2)"));
    for (const std::string& okey : refs) {
      s.reset();
      s.bind(1, okey).bind(2, s64(generation));
      PELK_TRY(s.run());
    }
    return {};
  });
}

SnapshotResult<void> finish(sql::Conn& conn, const std::vector<Generation>& generations, const Generation& published,
                            uint64_t map_version) {
  return in_transaction(conn, [&]() -> sql::SqlResult<void> {
    PELK_TRY(upsert_lineage(conn, published, map_version));
    PELK_TRY(keep_only(conn, generations));
    PELK_TRY(retain(conn, generations, published));
    // Runs after retain: the references of the generation just published survive only because its
    // row is there by now.
    PELK_TRY(conn.exec("DELETE FROM snapshot_refs WHERE generation NOT IN (SELECT generation FROM snapshot_generations)"));
    PELK_TRY(conn.exec("DELETE FROM snapshot_pending"));
    // Whatever a restore passed over is now buried under this publication.
    PELK_TRY(conn.exec("DELETE FROM snapshot_passed_over"));
    return {};
  });
}

SnapshotResult<void> clear_pending(sql::Conn& conn) {
  // The references go first, since the pending row tells which ones; those of a retained
  // generation are kept. An error can stop the script with its transaction open, hence the
  // rollback below.
  auto r = conn.exec(
      "BEGIN;\n"
      "DELETE FROM snapshot_refs WHERE generation IN (SELECT generation FROM snapshot_pending)\n"
      "  AND generation NOT IN (SELECT generation FROM snapshot_generations);\n"
      "DELETE FROM snapshot_pending;\n"
      "COMMIT;");
  if (!r) {
    SnapshotError e = failed(conn, r.error());
    conn.rollback();
    return Err(std::move(e));
  }
  return {};
}

// With 8 pending, a HEAD ending in that 8 finishes the publish, a HEAD listing it below 9 keeps
// the body and clears the record, and a HEAD ending in 7 has the body removed too.
SnapshotResult<void> reconcile(Store& store, std::string_view prefix, const cipher::Cipher& cipher,
                               const std::string& index_path, sql::Conn& conn, const HeadState& head,
                               const Pending& p, std::vector<std::string>& notes) {
  if (const auto* present = std::get_if<Present>(&head)) {
    const Generation& last = present->generations.back();
    // The number alone proves nothing, as another writer may have published the same one; id and
    // digest must match too.
    if (last.generation == p.generation && last.id == p.id && p.digest && *p.digest == last.digest) {
      PELK_TRY(finish(conn, present->generations, last, p.map_version.value_or(0)));
      // Follows the commit, so a failed finish leaves the last-seen record as it was.
      write_last_seen(index_path, last.digest, last.generation);
      notes.push_back("recorded generation " + std::to_string(p.generation) +
                      ", whose publish completed before an interruption");
      return {};
    }
  }
  if (head_lists(head, p)) {
    // The HEAD put landed although its reply was lost, and another writer has appended since: the
    // body is part of that history and stays. Only this index's pending record goes.
    PELK_TRY(clear_pending(conn));
    notes.push_back("kept generation " + std::to_string(p.generation) +
                    ", which HEAD lists below another writer's newer generation");
    return {};
  }
  // The body goes before the record: if the removal fails, the pending row still holds the id
  // needed to build the key on the next try.
  if (auto r = store.remove(body_key(prefix, cipher, p.generation, p.id)); !r)
    return Err(SnapshotError::from_store(r.error()));
  PELK_TRY(clear_pending(conn));
  notes.push_back("discarded generation " + std::to_string(p.generation) + ", interrupted before HEAD named it");
  return {};
}

}  // namespace pelk::snapshot
