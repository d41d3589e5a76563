// Settling a publication op: the authority's answer is applied whole, in one full-durability
// transaction, and the outcomes a person may need to act on are logged after it commits.
#include "daemon/core/index/index.h"
#include "daemon/core/index/outbox/named.h"
#include "daemon/core/index/outbox/pending.h"
#include "daemon/core/index/outbox/promoted.h"
#include "daemon/core/index/retain/retain.h"
#include "daemon/core/index/ship/packs.h"
#include "platform/log.h"

namespace pelk::index {
namespace {

using outbox::Settled;

// Visitor with one overload per answer, run inside the transaction that publication_settle opens,
// after it has checked that the op is still in flight. Accepted, Conflict and Missing end the op
// through drop(); Fenced and Promoting leave its row in place.
struct Apply {
  sql::Conn& c;
  const outbox::PublishRequest& sent;

  IndexResult<Settled> operator()(const outbox::Accepted& a) const {
    // The digest is copied from the pending row, so this must run before drop() deletes that row.
    // Acceptance also clears any earlier conflict and seq.
    PELK_TRY(c.run("INSERT INTO publication (public_id, version, kind, manifest_key, conflict, digest) "
                   "VALUES (?1, ?2, ?3, ?4, NULL, (SELECT digest FROM publication_pending WHERE public_id = ?1)) "
                   "ON CONFLICT (public_id) DO UPDATE SET version = excluded.version, kind = excluded.kind, "
                   "manifest_key = excluded.manifest_key, digest = excluded.digest, conflict = NULL, seq = NULL",
                   sent.public_id, static_cast<int64_t>(a.version),
                   sent.kind == outbox::Kind::Tombstone ? "tombstone" : "live", a.manifest_key));
    PELK_TRY(outbox::mark_promoted(c, sent.packs));
    PELK_TRY(drop());
    return Settled{Settled::Accepted{a.version}};
  }
  // The op's packs are not marked promoted here, unlike on acceptance, so they go on counting as
  // staged.
  IndexResult<Settled> operator()(const outbox::Conflict& k) const {
    // The whole op, manifest and packs included, is copied aside with the winner's version before
    // drop() removes it; in the other order the SELECT would find nothing to keep.
    PELK_TRY(c.run("INSERT OR REPLACE INTO publication_lost "
                   "(public_id, op_id, expected, kind, incarnation, manifest, packs, digest, winner) "
                   "SELECT public_id, op_id, expected, kind, incarnation, manifest, packs, digest, ?2 "
                   "FROM publication_pending WHERE public_id = ?1",
                   sent.public_id, static_cast<int64_t>(k.version)));
    // An existing row keeps its version, kind and digest and only gains the conflict. With no row
    // yet, an op expecting 4 that lost to 6 inserts version 4 with conflict 6. This too reads the
    // pending row, so it precedes drop().
    PELK_TRY(c.run("INSERT INTO publication (public_id, version, kind, conflict) "
                   "SELECT public_id, expected, 'live', ?2 FROM publication_pending WHERE public_id = ?1 "
                   "ON CONFLICT (public_id) DO UPDATE SET conflict = excluded.conflict",
                   sent.public_id, static_cast<int64_t>(k.version)));
    PELK_TRY(drop());
    return Settled{Settled::Lost{k.version}};
  }
  // Row 0 of the fence takes the answered incarnation, replacing the one before. The op is kept
  // with parked = 1, which publication_waiting reads to hold it back.
  IndexResult<Settled> operator()(const outbox::Fenced& f) const {
    PELK_TRY(c.run("INSERT INTO publication_fence (only, incarnation) VALUES (0, ?1) "
                   "ON CONFLICT (only) DO UPDATE SET incarnation = excluded.incarnation",
                   static_cast<int64_t>(f.incarnation)));
    PELK_TRY(c.run("UPDATE publication_pending SET parked = 1 WHERE public_id = ?1", sent.public_id));
    return Settled{Settled::Parked{f.incarnation}};
  }
  IndexResult<Settled> operator()(const outbox::Missing& m) const {
    // The missing packs are owed again in the same transaction that drops the op, so the op cannot
    // vanish without its packs being owed.
    PELK_TRY(repay_packs(c, m.packs));
    PELK_TRY(drop());
    return Settled{Settled::Missing{m.packs}};
  }
  // Writes nothing: the op stays in flight exactly as sent, and the caller gets the progress
  // counts.
  IndexResult<Settled> operator()(const outbox::Promoting& p) const {
    return Settled{Settled::Promoting{p.promoted, p.total}};
  }

  IndexResult<void> drop() const {
    PELK_TRY(c.run("DELETE FROM publication_pending WHERE public_id = ?1", sent.public_id));
    return {};
  }
};

std::string joined(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); i++) out += (i ? ", " : "") + names[i];
  return out;
}

}  // namespace

// Returns what was done to the op. Log lines are written only once retain::full has succeeded, so
// they never report an outcome that was not stored. Accepted and Promoting log nothing.
IndexResult<Settled> PublicationOps::publication_settle(const outbox::PublishRequest& sent,
                                                        const outbox::PublishOutcome& outcome) {
  PELK_ASSIGN(Settled settled,
              retain::full(conn_, "a publication outcome", [&](sql::Conn& c) -> IndexResult<Settled> {
                PELK_ASSIGN(auto in_flight, outbox::pending(c, sent.public_id));
                // An answer can arrive after its op was settled or replaced by a newer one. The op
                // id tells them apart, and a stale answer fails with NotPending before anything is
                // written.
                if (!in_flight || in_flight->op_id != sent.op_id) {
                  return Err(IndexError(IndexError::NotPending{sent.public_id}));
                }
                return std::visit(Apply{c, sent}, outcome);
              }));

  // The outcome is committed: naming the file for the log must not undo it.
  auto name = [&] { return outbox::named(conn_, sent.public_id).value_or("(no live file) " + sent.public_id); };
  if (const auto* lost = std::get_if<Settled::Lost>(&settled.what)) {
    std::string staged;
    // An op that named no packs, such as one with an empty list, leaves this sentence out of the
    // log line.
    if (!sent.packs.empty()) {
      staged = " The authority may have promoted " + std::to_string(sent.packs.size()) +
               " pack(s) this op named; they are still counted as staged here, so their bytes stay on this Mac "
               "(3.1e reconciles them).";
    }
    log_line("pelkos-core: publishing " + name() + " lost: another Mac's version " + std::to_string(lost->winner) +
             " holds the drive. This Mac's bytes are kept, unchanged, and the file is marked conflicted until it "
             "is resolved." + staged);
  } else if (const auto* parked = std::get_if<Settled::Parked>(&settled.what)) {
    log_line("pelkos-core: publishing " + name() + " is PARKED: the authority answered from incarnation " +
             std::to_string(parked->incarnation) +
             ", so it was restored behind this Mac. The save is kept and is not resent until the incarnation walk "
             "decides what version it should expect, and no other file on this drive publishes until then.");
  } else if (const auto* missing = std::get_if<Settled::Missing>(&settled.what)) {
    log_line("pelkos-core: publishing " + name() + " was refused because " + std::to_string(missing->packs.size()) +
             " pack(s) it references are not on the drive (" + joined(missing->packs) +
             "); they are owed again and the file will publish once they are.");
  }
  return settled;
}

}  // namespace pelk::index
