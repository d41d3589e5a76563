/*
 * Sends a drive's unpublished changes and deletions to the authority, one op after another.
 * Pass::run walks three lists from the index: owed files through owed_file, then ids of gone files
 * with an unsettled op, then orphaned ids. All of them go through publish_one, which prefers an op
 * already begun to a new one; send then turns the gateway's answer into an outcome, and count
 * tallies it. A new op is begun in the index before it is sent, so a later pass can find it again.
 * The maps in PassArgs outlive the pass and carry size verdicts and promotion progress into the
 * next.
 */
#include "daemon/service/write/publish/authority_pass.h"

#include <variant>

#include "daemon/core/index/outbox/named.h"
#include "daemon/core/publication/manifest/committed.h"
#include "daemon/core/publication/manifest/committed_row.h"
#include "daemon/core/publication/manifest/limits.h"
#include "daemon/core/publication/manifest/ranges.h"
#include "daemon/core/publication/manifest/row.h"
#include "daemon/core/publication/manifest/sealing.h"
#include "daemon/service/write/publish/create_in_flight.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "platform/text.h"

namespace pelk::service::publish {

const char* fault_name(reach::Fault fault) {
  switch (fault) {
    case reach::Fault::Unreachable:
      return "Unreachable";
    case reach::Fault::Denied:
      return "Denied";
    case reach::Fault::Content:
      return "Content";
  }
  return "Content";
}

namespace {

// A GNU statement expression: it yields the unwrapped value, while the return inside it leaves the
// enclosing method. The error leaves as its display() text, so the macro fits only functions whose
// Result has a string error.
#define PASS_TRY(expr)                              \
  ({                                                \
    auto _r = (expr);                               \
    if (!_r.ok()) return Err(_r.error().display()); \
    std::move(_r).value();                          \
  })
#define PASS_DO(expr)                               \
  do {                                              \
    auto _r = (expr);                               \
    if (!_r.ok()) return Err(_r.error().display()); \
  } while (0)

enum class Build { InFlight, Live, Tombstone };

// How one op ended, as the pass counts it.
enum class Outcome { Accepted, Lost, Missing, Deferred, Parked, Refused, Other };

struct Sent {
  Outcome outcome = Outcome::Other;
  bool was_pending = false;  // the op sent had been begun by an earlier pass
  std::string text;          // a deferral's or refusal's text
};

class Pass {
 public:
  explicit Pass(PassArgs& a) : a_(a), ix_(a.index) {}

  Result<PassReport, std::string> run() {
    // Upkeep: a file that changed or went is looked at again.
    for (auto it = a_.too_large_files.begin(); it != a_.too_large_files.end();) {
      // This loop has to run before the owed files, because owed_file skips an id as long as it is
      // in the map. An entry stored at generation 12 stays while the live generation is 12 and
      // goes once it is 13 or there is none.
      auto generation = PASS_TRY(ix_.live_generation(it->first));
      if (!generation || *generation != it->second.generation) {
        it = a_.too_large_files.erase(it);
      } else {
        ++it;
      }
    }

    auto owed = PASS_TRY(ix_.manifests_owed_rotating(kOwedPerPass));
    report_.looked_at += owed.size();
    for (int64_t id : owed) {
      PELK_TRY(owed_file(id));
      // A deferral is a normal return, not an error: the counts so far are kept, and the remaining
      // files and both later lists wait for another pass.
      if (report_.deferral) return report_;
    }

    auto stranded = PASS_TRY(ix_.publication_stranded());
    report_.looked_at += stranded.size();
    for (const std::string& public_id : stranded) {
      log_line("pelkos-core: file " + public_id +
               " is gone with a publication still in flight; sending it so the authority's answer is known, and its "
               "delete follows once settled");
      report_.stranded++;
      // While the old op is pending, publish_one sends that op and ignores the tombstone build.
      // Its acceptance settles the earlier publication, not the delete, so it is not added to the
      // deleted count.
      PELK_ASSIGN(Sent sent, publish_one(public_id, Build::Tombstone, 0, nullptr));
      count(sent, /*accepted_counts=*/nullptr);
      if (report_.deferral) return report_;
    }

    auto orphans = PASS_TRY(ix_.publication_orphans());
    report_.looked_at += orphans.size();
    for (const std::string& public_id : orphans) {
      PELK_ASSIGN(Sent sent, publish_one(public_id, Build::Tombstone, 0, nullptr));
      count(sent, &report_.deleted);
      if (report_.deferral) return report_;
    }
    return report_;
  }

 private:
  // Decides one owed file's fate, cheapest checks first. Paths that return without
  // manifests_published do not mark the file here, so held and refused files are not taken for
  // published.
  Result<void, std::string> owed_file(int64_t id) {
    if (a_.too_large_files.contains(id)) {
      report_.too_large++;
      return {};
    }
    // An op already begun goes out before the current row is even read. Newer content is not
    // marked published on this path, since the op may carry an older state.
    if (auto in_flight = PASS_TRY(ix_.publication_in_flight(id))) {
      if (PASS_TRY(ix_.renamed_aside(id))) {
        report_.held++;
        return {};
      }
      PELK_ASSIGN(Sent sent, publish_one(*in_flight, Build::InFlight, 0, nullptr));
      count(sent, &report_.published);
      return {};
    }
    auto row = PASS_TRY(ix_.manifest_row(id));
    auto ids = PASS_TRY(ix_.public_ids(id));
    // Nothing can be published for such a file, so the digest of what was read, even of an absent
    // row, is recorded as done.
    if (!row || (*row).displaced || !ids) {
      PASS_DO(ix_.manifests_published({{id, manifest::digest_of(row)}}));
      return {};
    }
    if (PASS_TRY(ix_.renamed_aside(id)) || PASS_TRY(create_in_flight(ix_, id, a_.drive, a_.now))) {
      report_.held++;
      return {};
    }
    const std::string& public_id = ids->first;
    const uint64_t accepted = PASS_TRY(ix_.published_version(public_id));
    // The manifest is built for the version after the accepted one: with 4 accepted it carries 5,
    // and the op is later begun with 4 as the expected version.
    auto committed = manifest::committed_row(*row, public_id, ids->second, a_.drive_prefix, accepted + 1);
    if (!committed.ok()) {
      if (committed.error().is<manifest::ManifestError::NotPublishable>()) {
        report_.held++;
        return {};
      }
      return Err(committed.error().display());
    }
    const manifest::Hash row_digest = manifest::digest_of(row);
    const manifest::Hash digest = manifest::content_digest(*committed);
    auto pending = PASS_TRY(ix_.publication_pending(public_id));
    auto conflict = PASS_TRY(ix_.publication_conflict(public_id));
    // Equal content counts as published only with no op pending and no conflict. Otherwise the
    // file goes on to publish_one, which deals with those first.
    if (!pending && !conflict && PASS_TRY(ix_.published_digest(public_id)) == digest) {
      PASS_DO(ix_.manifests_published({{id, row_digest}}));
      return {};
    }
    // The size is judged from the computed sealed length, before any sealing work is done. The
    // generation stored with the verdict lets the upkeep in run drop it when the file changes.
    if (auto reason = manifest::too_large(manifest::sealed_len(*committed), committed->packs.size())) {
      auto path = PASS_TRY(outbox::named(ix_.conn(), public_id));
      a_.too_large_files[id] = TooLarge{path, row->generation, *reason};
      report_.too_large++;
      return {};
    }
    auto sealed = manifest::seal_committed(a_.cipher, a_.drive_prefix, *committed);
    if (!sealed.ok()) return Err(sealed.error().text);
    outbox::Content content;
    content.manifest = std::move(sealed).value();
    content.packs = committed->packs;
    content.ranges = manifest::declared_ranges(*committed);
    content.digest = digest;
    PELK_ASSIGN(Sent sent, publish_one(public_id, Build::Live, accepted, &content));
    // If an earlier op was sent instead, its acceptance says nothing about the content just
    // sealed. Marking the row then would lose the newer save, so the file is left unmarked and can
    // be built afresh.
    if (sent.outcome == Outcome::Accepted && !sent.was_pending) {
      PASS_DO(ix_.manifests_published({{id, row_digest}}));
      PASS_DO(ix_.publication_base(public_id, id, row->generation, row->streams));
    }
    count(sent, &report_.published);
    return {};
  }

  // A null accepted_counts means an acceptance is not tallied. Only Deferred sets the deferral
  // that makes run stop; the other outcomes let the pass continue.
  void count(const Sent& sent, uint64_t* accepted_counts) {
    switch (sent.outcome) {
      case Outcome::Accepted:
        if (accepted_counts) ++*accepted_counts;
        break;
      case Outcome::Lost:
        report_.lost++;
        break;
      case Outcome::Missing:
      case Outcome::Other:
        report_.held++;
        break;
      case Outcome::Parked:
        report_.parked++;
        break;
      case Outcome::Refused:
        report_.refused++;
        break;
      case Outcome::Deferred:
        report_.fault = reach::Fault::Unreachable;
        report_.deferral = sent.text;
        break;
    }
  }

  // Picks the op to send, or answers without sending. The content pointer is read only for a Live
  // build, so the other two may pass null, and they ignore the expected version as well.
  Result<Sent, std::string> publish_one(const std::string& public_id, Build build, uint64_t expected,
                                        const outbox::Content* content) {
    auto uploading = PASS_TRY(ix_.conn().query_int(
        "SELECT EXISTS (SELECT 1 FROM remote_uploads r JOIN files f ON f.id = r.file_id WHERE f.public_id = ?1 AND "
        "f.displaced IS NULL)",
        public_id));
    if (uploading.value_or(0) != 0) {
      return Sent{Outcome::Refused, false,
                  "this file is another device's upload in progress, not this device's to publish"};
    }
    if (PASS_TRY(ix_.publication_conflict(public_id))) return Sent{Outcome::Lost, false, ""};
    // This looks at the whole table, not at this file: one parked op holds back the files that
    // reach this point.
    auto parked = PASS_TRY(ix_.conn().query_int("SELECT EXISTS (SELECT 1 FROM publication_pending WHERE parked = 1)"));
    if (parked.value_or(0) != 0) return Sent{Outcome::Parked, false, ""};
    outbox::Waiting waiting = PASS_TRY(ix_.publication_waiting(public_id));
    if (std::holds_alternative<outbox::Waiting::Parked>(waiting.what)) return Sent{Outcome::Parked, false, ""};
    if (auto* refused = std::get_if<outbox::Waiting::Refused>(&waiting.what)) {
      return Sent{Outcome::Refused, false, refused->text};
    }
    // A pending op wins over whatever build was asked for, and freshly sealed content is dropped.
    // The true flag tells owed_file that this happened.
    if (auto pending = PASS_TRY(ix_.publication_pending(public_id))) return send(*pending, true);

    switch (build) {
      case Build::InFlight:
        return Err(platform::quoted(public_id) + ": an op in flight is sent as it was built, never rebuilt");
      case Build::Live: {
        const uint64_t current = PASS_TRY(ix_.published_version(public_id));
        // The sealed manifest already contains its version, so it cannot be reused if the accepted
        // version has moved. Sealed against 4 with 5 now recorded, it ends the whole pass with an
        // error.
        if (current != expected) {
          return Err("file " + public_id + ": a publication sealed against version " + std::to_string(expected) +
                     " cannot be sent, the file is at version " + std::to_string(current) + " here");
        }
        auto op = PASS_TRY(ix_.publication_begin(public_id, expected, *content));
        return send(op, false);
      }
      case Build::Tombstone: {
        // A tombstone has no sealed version inside it, so the current version is simply read here.
        const uint64_t current = PASS_TRY(ix_.published_version(public_id));
        outbox::Content tombstone;
        tombstone.kind = outbox::Kind::Tombstone;
        auto op = PASS_TRY(ix_.publication_begin(public_id, current, tombstone));
        return send(op, false);
      }
    }
    return Err(std::string("unknown publication build"));
  }

  Result<Sent, std::string> send(const outbox::PublishRequest& op, bool was_pending) {
    // Starts at 0 for an op not seen before. The entry survives only a Promoting answer, so a big
    // file resumes on the next pass; after either erase below this reference is dangling and must
    // not be used.
    uint64_t& promoted = a_.promoted_so_far[op.op_id];
    auto answer = gateway::publish_from(a_.gateway, a_.drive_id, op, a_.workspace, promoted,
                                        std::chrono::nanoseconds(kPromotionBudget));
    if (answer.ok()) {
      if (auto* promoting = std::get_if<outbox::Promoting>(&*answer)) {
        log_line(
            op.public_id + " is a big file: " + std::to_string(promoting->promoted) + " of its " +
            std::to_string(promoting->total) +
            " packs promoted into the drive so far; the rest go on the next passes, and nothing else waits for them");
      } else {
        a_.promoted_so_far.erase(op.op_id);
      }
      if (auto* missing = std::get_if<outbox::Missing>(&*answer)) {
        a_.missing_packs.insert(a_.missing_packs.end(), missing->packs.begin(), missing->packs.end());
      }
    } else {
      a_.promoted_so_far.erase(op.op_id);
    }
    if (!answer.ok()) {
      const std::string text = answer.error().text();
      const reach::Fault fault = gateway::fault_of(answer.error());
      // Unreachable says nothing about the op itself, so it is deferred and the pass stops. Denied
      // and Content faults are recorded against this op alone, and the pass goes on to other
      // files.
      if (fault == reach::Fault::Unreachable) {
        PASS_DO(ix_.publication_deferred(op, text));
        return Sent{Outcome::Deferred, was_pending, text};
      }
      // Matching on op_id as well as public_id keeps the refusal from landing on a different op of
      // the same file.
      PASS_DO(ix_.conn().run(
          "UPDATE publication_pending SET attempts = attempts + 1, last_error = ?3, refused = ?3 WHERE public_id = ?1 "
          "AND op_id = ?2",
          op.public_id, op.op_id, text));
      const std::string name = PASS_TRY(outbox::named(ix_.conn(), op.public_id));
      log_line("pelkos-core: publishing " + name + " is REFUSED (" + fault_name(fault) + "): " + text +
               "; the save is kept and not resent until something changes");
      return Sent{Outcome::Refused, was_pending, text};
    }
    outbox::Settled settled = PASS_TRY(ix_.publication_settle(op, *answer));
    // A settlement of none of the four kinds below stays Other, which count adds to held.
    Outcome outcome = Outcome::Other;
    if (std::holds_alternative<outbox::Settled::Accepted>(settled.what)) {
      outcome = Outcome::Accepted;
    } else if (std::holds_alternative<outbox::Settled::Lost>(settled.what)) {
      outcome = Outcome::Lost;
    } else if (std::holds_alternative<outbox::Settled::Parked>(settled.what)) {
      outcome = Outcome::Parked;
    } else if (std::holds_alternative<outbox::Settled::Missing>(settled.what)) {
      outcome = Outcome::Missing;
    }
    return Sent{outcome, was_pending, ""};
  }

  PassArgs& a_;
  index::Index& ix_;
  // Filled in as the pass goes and returned by value. When an error ends the pass these counts are
  // lost, but index writes and changes to the lent maps remain.
  PassReport report_;
};

}  // namespace

Result<PassReport, std::string> authority_pass(PassArgs& args) { return Pass(args).run(); }

}  // namespace pelk::service::publish
