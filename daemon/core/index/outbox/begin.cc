// Beginning a publication op: the op is checked, then written whole in one full-durability
// transaction before anything is sent.
#include "daemon/core/index/index.h"
#include "daemon/core/index/outbox/fence.h"
#include "daemon/core/index/outbox/op_id.h"
#include "daemon/core/index/outbox/packs_text.h"
#include "daemon/core/index/outbox/pending.h"
#include "daemon/core/index/retain/retain.h"
#include "platform/fault_point.h"

namespace pelk::index {
namespace {

// Why the content cannot be sent as an op, or nothing.
const char* refusal_of(const outbox::Content& content) {
  // Ranges are not looked at here, but a tombstone that has them still fails below: one range list
  // against zero packs is a count mismatch.
  if (content.kind == outbox::Kind::Tombstone && (!content.manifest.empty() || !content.packs.empty())) {
    return "a tombstone carries no manifest and no packs";
  }
  // No ranges at all is allowed. Otherwise lists pair with packs by count, and an empty list
  // spoils the whole: two packs with lists of 3 and 0 ranges are refused.
  if (!content.ranges.empty()) {
    bool one_list_per_pack = content.ranges.size() == content.packs.size();
    for (const auto& list : content.ranges) one_list_per_pack = one_list_per_pack && !list.empty();
    if (!one_list_per_pack) return "ranges are declared for every pack or for none";
  }
  if (content.kind == outbox::Kind::Live) {
    for (const std::string& pack : content.packs) {
      // The packs text keeps a name up to its first space on a line of its own.
      if (pack.empty() || pack.find_first_of(" \n") != std::string::npos) return "a pack name is one word";
    }
  }
  return nullptr;
}

}  // namespace

// Content is checked before the transaction starts, so a BadPath answer touches no row. Inside it,
// the pending check, the version check and the insert see one state of the index.
IndexResult<outbox::PublishRequest> PublicationOps::publication_begin(std::string_view public_id, uint64_t expected,
                                                                      const outbox::Content& content) {
  if (const char* reason = refusal_of(content)) {
    return Err(IndexError(IndexError::BadPath{std::string(public_id), reason}));
  }
  auto op = retain::full(conn_, "a publication op", [&](sql::Conn& c) -> IndexResult<outbox::PublishRequest> {
    // An op already pending is answered as it stands, before `expected` or the conflict mark is
    // looked at. A repeated call therefore mints no second op id, but the answer may carry other
    // content than the caller just passed.
    PELK_ASSIGN(auto in_flight, outbox::pending(c, public_id));
    if (in_flight) return std::move(*in_flight);

    PELK_ASSIGN(sql::Stmt s, c.cached("SELECT version, conflict FROM publication WHERE public_id = ?1"));
    s.bind(1, public_id);
    PELK_ASSIGN(bool row, s.step());
    // An id without a row counts as version 0, so its first op must expect 0.
    uint64_t current = row ? static_cast<uint64_t>(s.int64(0)) : 0;
    // Tested before the version, so a conflicted id answers Conflicted even when `expected` is
    // stale too.
    if (row && !s.is_null(1)) {
      return Err(IndexError(IndexError::Conflicted{std::string(public_id), static_cast<uint64_t>(s.int64(1))}));
    }
    s.reset();
    // Only an exact match passes: with version 4 stored, expecting 3 or 5 is refused, and the
    // error carries both numbers.
    if (current != expected) {
      return Err(IndexError(IndexError::ExpectedMoved{std::string(public_id), expected, current}));
    }

    PELK_ASSIGN(uint64_t incarnation, outbox::incarnation(c));
    // A zero-length blob needs a non-null pointer, or SQLite stores NULL.
    static const uint8_t kNoBytes = 0;
    sql::Blob manifest{content.manifest.empty() ? std::span<const uint8_t>(&kNoBytes, 0)
                                                : std::span<const uint8_t>(content.manifest)};
    std::optional<sql::Blob> digest;
    if (content.digest) digest = sql::Blob{std::span<const uint8_t>(content.digest->data(), content.digest->size())};
    PELK_TRY(c.run("INSERT INTO publication_pending (public_id, op_id, expected, kind, incarnation, manifest, packs, "
                   "digest) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8)",
                   public_id, outbox::mint_op_id(), static_cast<int64_t>(expected),
                   content.kind == outbox::Kind::Tombstone ? "tombstone" : "live", static_cast<int64_t>(incarnation),
                   manifest,
                   outbox::packs_text(content.packs, content.ranges), digest));
    // Reading the row back through the same function gives a new op and one already in flight the
    // same form.
    PELK_ASSIGN(auto written, outbox::pending(c, public_id));
    if (!written) return Err(IndexError(sql::SqlError{SQLITE_INTERNAL, "the publication op just written is gone"}));
    return std::move(*written);
  });
  // Reached only after success, which includes answering an op that was already pending.
  if (op.ok()) PELK_FAULT_POINT("outbox.begin.committed");
  return op;
}

}  // namespace pelk::index
