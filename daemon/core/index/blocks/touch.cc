// Recency touches in batches.
//
// A batch gives each listed object the newest stamp in list order, exactly as one statement per
// hash computing the newest stamp would: the first known hash gets the newest stamp, each later
// known hash (a repeat included) one more, and an unknown hash takes none. The batch holds the
// write lock throughout, so nobody else hands out a stamp in between: the newest stamp is read
// once and the rest are counted on from it.
//
// What a batch costs is the pages it writes, its hashes being spread over the whole objects
// table. The rows are therefore written in hash order, each object once with the last stamp the
// list gives it, so the primary-key b-tree is walked forwards and each leaf page is dirtied once.
//
// Which hashes are unknown is learnt by writing: the first transaction counts every hash as
// known. Should one turn out unknown (rare: an object deleted since its use), that transaction is
// rolled back whole and a second one first looks each hash up, then writes.
#include <algorithm>
#include <numeric>

#include "daemon/core/index/blocks/object_tests.h"
#include "daemon/core/index/index.h"

namespace pelk::index {
namespace {

// Writes, in hash order, the stamps that the known positions take counting on from `newest`.
// Answers whether every hash written was known.
IndexResult<bool> write_stamps(sql::Conn& c, const std::vector<Hash>& hashes, const std::vector<uint32_t>& by_hash,
                               int64_t newest, const std::vector<bool>& known) {
  std::vector<int64_t> stamp(hashes.size(), 0);
  int64_t next = newest;
  for (size_t at = 0; at < hashes.size(); ++at) {
    if (known[at]) stamp[at] = next++;
  }
  PELK_ASSIGN(sql::Stmt set, c.cached("UPDATE objects SET last_used = ?2 WHERE hash = ?1"));
  bool all_known = true;
  for (size_t i = 0; i < by_hash.size(); ++i) {
    uint32_t at = by_hash[i];
    const bool last_of_run = i + 1 == by_hash.size() || hashes[by_hash[i + 1]] != hashes[at];
    if (!last_of_run || !known[at]) continue;
    set.bind(1, sql::Blob{hashes[at]}).bind(2, stamp[at]);
    PELK_TRY(set.run());
    set.reset();
    if (c.changes() != 1) all_known = false;
  }
  return all_known;
}

// Which positions name an object, looked up in hash order.
IndexResult<std::vector<bool>> known_positions(sql::Conn& c, const std::vector<Hash>& hashes,
                                               const std::vector<uint32_t>& by_hash) {
  std::vector<bool> known(hashes.size(), false);
  PELK_ASSIGN(sql::Stmt probe, c.cached("SELECT 1 FROM objects WHERE hash = ?1"));
  for (size_t i = 0; i < by_hash.size(); ++i) {
    uint32_t at = by_hash[i];
    if (i > 0 && hashes[by_hash[i - 1]] == hashes[at]) {
      known[at] = known[by_hash[i - 1]];
      continue;
    }
    probe.bind(1, sql::Blob{hashes[at]});
    PELK_ASSIGN(bool row, probe.step());
    probe.reset();
    known[at] = row;
  }
  return known;
}

}  // namespace

IndexResult<void> BlockOps::touch(const std::vector<Hash>& hashes) {
  if (hashes.empty()) return {};
  // Positions in hash order; equal hashes keep list order, so the last of a run is the latest use.
  std::vector<uint32_t> by_hash(hashes.size());
  std::iota(by_hash.begin(), by_hash.end(), 0u);
  std::stable_sort(by_hash.begin(), by_hash.end(), [&](uint32_t a, uint32_t b) { return hashes[a] < hashes[b]; });
  auto write = [&](bool look_up_first) -> IndexResult<bool> {
    if (auto b = conn_.begin(); !b) return Err(IndexError(b.error()));
    auto wrote = [&]() -> IndexResult<bool> {
      PELK_ASSIGN(auto newest, conn_.query_int(std::string("SELECT ") + kNewestStamp));
      std::vector<bool> known(hashes.size(), true);
      if (look_up_first) {
        PELK_ASSIGN(known, known_positions(conn_, hashes, by_hash));
      }
      PELK_ASSIGN(bool all_known, write_stamps(conn_, hashes, by_hash, newest.value_or(1), known));
      return all_known || look_up_first;
    }();
    if (wrote.ok() && *wrote) {
      if (auto c = conn_.commit(); !c) wrote = Err(IndexError(c.error()));
    }
    conn_.rollback();
    return wrote;
  };
  PELK_ASSIGN(bool done, write(false));
  if (done) return {};
  PELK_TRY(write(true));
  return {};
}

}  // namespace pelk::index
