/*
 * Publishes what an index owes to the authority in a single pass on the caller's thread, and
 * counts what became of it. Ops already begun but stranded go first, then the rows owed, then
 * tombstones for orphans. Whatever is sent goes through send(), which records the answer in the
 * index before anything else happens. A failed index read or write ends the pass with an error,
 * whereas a failed send is only counted and deferred, so the remaining items still get their try.
 */
#include "testing/test_publisher.h"

#include <optional>
#include <utility>
#include <variant>
#include <vector>

#include "daemon/core/publication/manifest/committed_row.h"
#include "daemon/core/publication/manifest/ranges.h"
#include "daemon/core/publication/manifest/row.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "daemon/remote/gateway/publish.h"

namespace pelk::testing {
namespace {

// Serves one turn: the counts in turn_ start at zero with the object and are never reset, so a
// second call to turn() would add to the first one's.
class Publisher {
 public:
  Publisher(index::Index& ix, const gateway::Gateway& gw, std::string_view drive, std::string_view prefix,
            const cipher::Cipher& cipher)
      : ix_(ix), gw_(gw), drive_(drive), prefix_(prefix), cipher_(cipher) {}

  Result<Turn, std::string> turn() {
    // While the authority has fenced any op, nothing on the drive is sent.
    auto parked = ix_.conn().query_int("SELECT EXISTS (SELECT 1 FROM publication_pending WHERE parked = 1)");
    if (!parked.ok()) return Err(parked.error().display());
    // The counts are all still zero here, so the caller sees a turn in which nothing happened, not
    // an error.
    if (parked->value_or(0) != 0) return turn_;

    auto stranded = ix_.publication_stranded();
    if (!stranded.ok()) return Err(stranded.error().display());
    for (const std::string& public_id : *stranded) {
      auto waiting = ix_.publication_waiting(public_id);
      if (!waiting.ok()) return Err(waiting.error().display());
      if (waiting->waiting()) {
        turn_.held++;
        continue;
      }
      auto op = ix_.publication_pending(public_id);
      if (!op.ok()) return Err(op.error().display());
      // No op is left under this id, so there is nothing to send and nothing to count.
      if (!*op) continue;
      if (auto sent = send(**op); !sent.ok()) return Err(sent.error());
    }

    auto owed = ix_.manifests_owed(512);
    if (!owed.ok()) return Err(owed.error().display());
    for (int64_t id : *owed) {
      if (auto done = publish_row(id); !done.ok()) return Err(done.error());
    }

    auto orphans = ix_.publication_orphans();
    if (!orphans.ok()) return Err(orphans.error().display());
    for (const std::string& public_id : *orphans) {
      // The version on record is what the tombstone is to replace; it goes into publication_begin
      // as the expected one, just as for a changed row.
      auto expected = ix_.published_version(public_id);
      if (!expected.ok()) return Err(expected.error().display());
      // Only the kind is set: a tombstone carries no manifest, packs or ranges.
      outbox::Content tombstone;
      tombstone.kind = outbox::Kind::Tombstone;
      auto op = ix_.publication_begin(public_id, *expected, tombstone);
      if (!op.ok()) return Err(op.error().display());
      if (auto sent = send(*op); !sent.ok()) return Err(sent.error());
    }
    return turn_;
  }

 private:
  // Sends an op and settles the answer; answers whether the authority accepted it.
  Result<bool, std::string> send(const outbox::PublishRequest& op) {
    uint64_t promoted = 0;
    auto answer = gateway::publish_from(gw_, drive_, op, std::nullopt, promoted, std::nullopt);
    if (!answer.ok()) {
      turn_.other++;
      // The op is handed back to the index with the error's text, and the turn goes on.
      auto deferred = ix_.publication_deferred(op, answer.error().text());
      if (!deferred.ok()) return Err(deferred.error().display());
      return false;
    }
    auto settled = ix_.publication_settle(op, *answer);
    if (!settled.ok()) return Err(settled.error().display());
    if (std::holds_alternative<outbox::Settled::Accepted>(settled->what)) {
      turn_.accepted++;
      return true;
    }
    if (std::holds_alternative<outbox::Settled::Lost>(settled->what)) {
      turn_.lost++;
    } else {
      turn_.other++;
    }
    return false;
  }

  // The row's version is what the authority holds now: its base is recorded and its mark cleared.
  Result<void, std::string> settled_row(const std::string& public_id, int64_t id, const manifest::ManifestRow& row) {
    // The base is recorded before the mark is cleared. If recording fails, the function returns
    // with the row still owed, so a later turn comes back to it; the other order could lose the
    // base for good.
    auto base = ix_.publication_base(public_id, id, row.generation, row.streams);
    if (!base.ok()) return Err(base.error().display());
    auto cleared = ix_.manifests_published({{id, manifest::digest_of(row)}});
    if (!cleared.ok()) return Err(cleared.error().display());
    return {};
  }

  // Leaves the row owed on each path except two: its content is already what was published, or the
  // authority accepted the new version. Only those reach settled_row.
  Result<void, std::string> publish_row(int64_t id) {
    auto ids = ix_.public_ids(id);
    if (!ids.ok()) return Err(ids.error().display());
    auto row = ix_.manifest_row(id);
    if (!row.ok()) return Err(row.error().display());
    // A row that left the namespace is published as its orphan's tombstone, not here.
    if (!*ids || !*row || (*row)->displaced) return {};
    const std::string& public_id = (*ids)->first;

    auto conflict = ix_.publication_conflict(public_id);
    if (!conflict.ok()) return Err(conflict.error().display());
    auto waiting = ix_.publication_waiting(public_id);
    if (!waiting.ok()) return Err(waiting.error().display());
    // A conflict or a wait holds the row before a pending op is even looked up, so neither an old
    // op nor a new one goes out for it.
    if (*conflict || waiting->waiting()) {
      turn_.held++;
      return {};
    }

    // An op in flight goes out as it was built; the row it was built from may have changed since,
    // so the row stays owed and the next turn publishes what it holds by then.
    auto pending = ix_.publication_pending(public_id);
    if (!pending.ok()) return Err(pending.error().display());
    if (*pending) {
      auto sent = send(**pending);
      if (!sent.ok()) return Err(sent.error());
      return {};
    }

    auto accepted = ix_.published_version(public_id);
    if (!accepted.ok()) return Err(accepted.error().display());
    auto committed = manifest::committed_row(**row, public_id, (*ids)->second, prefix_, 0);
    if (!committed.ok()) {
      turn_.held++;  // blocks not shipped yet
      return {};
    }
    // With version 4 accepted, the manifest says 5 while publication_begin below is given 4 as the
    // version to replace. This has to be set before sealing, because the sealed manifest is made
    // from `committed`.
    committed->version = *accepted + 1;
    const manifest::Hash digest = manifest::content_digest(*committed);
    auto held = ix_.published_digest(public_id);
    if (!held.ok()) return Err(held.error().display());
    // Nothing is sent when the digests agree, but the row is still settled; otherwise it would
    // stay owed and be compared again each turn.
    if (*held == digest) {
      turn_.unchanged++;
      return settled_row(public_id, id, **row);
    }

    auto sealed = manifest::seal_committed(cipher_, prefix_, *committed);
    if (!sealed.ok()) return Err(sealed.error().text);
    outbox::Content content;
    content.manifest = std::move(*sealed);
    // Packs and ranges come from the same committed row as the sealed manifest, so the three
    // describe one version.
    content.packs = committed->packs;
    content.ranges = manifest::declared_ranges(*committed);
    content.digest = digest;
    auto op = ix_.publication_begin(public_id, *accepted, content);
    if (!op.ok()) return Err(op.error().display());
    auto sent = send(*op);
    if (!sent.ok()) return Err(sent.error());
    // After a lost or deferred op the mark stays, and the row is taken up again by a later turn.
    if (*sent) return settled_row(public_id, id, **row);
    return {};
  }

  // The index, gateway and cipher are borrowed and must outlive the object; drive and prefix are
  // copied into strings of its own.
  index::Index& ix_;
  const gateway::Gateway& gw_;
  std::string drive_;
  std::string prefix_;
  const cipher::Cipher& cipher_;
  Turn turn_;
};

}  // namespace

Result<Turn, std::string> publish_owed(index::Index& ix, const gateway::Gateway& gw, std::string_view drive,
                                       std::string_view prefix, const cipher::Cipher& cipher) {
  // The temporary lives until turn() has returned its result, so each call starts with fresh
  // counts.
  return Publisher(ix, gw, drive, prefix, cipher).turn();
}

}  // namespace pelk::testing
