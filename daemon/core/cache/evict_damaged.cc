// Forgetting damaged and lost block copies: the mover's read-back failures, the readiness check's
// verification of pinned blocks, and the warning the block loader prints for a file that did not
// read back as expected. A block is forgotten only when the index can fetch it again.
#include <set>
#include <string>

#include "daemon/core/cache/cache.h"
#include "daemon/core/cache/carried_index.h"
#include "daemon/core/sealing/cipher/cipher.h"
#include "platform/crypto.h"
#include "platform/log.h"

namespace pelk::cache {

namespace {

// Subtraction that stops at zero. The resident count is unsigned, so taking 100 from 60 must give
// 0 and not wrap round to a huge number.
uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

}  // namespace

// Works block by block and returns the bytes forgotten, going by the lengths the caller passed in.
// An error ends the run at once: blocks already forgotten stay so, and their total is not
// returned. CacheHand calls this with the cache's mutex held.
CacheResult<uint64_t> Cache::drop_damaged(const std::vector<index::HashLen>& blocks) {
  uint64_t dropped = 0;
  for (const index::HashLen& b : blocks) {
    // Taken anew for each block, so other users of the folder can get in between two removals.
    auto lock = blocks_exclusive();
    if (!lock) return Err(CacheError(std::move(lock).error()));
    // The index gives up the block before its file goes. If the removal then fails, what is left
    // is a file without a claim, not a claim on a missing file.
    auto lost = index.mark_lost(b.hash);
    if (!lost) return Err(carry_index(std::move(lost).error()));
    if (!*lost) continue;
    hot.remove(b.hash);
    resident = minus(resident, b.len);
    dropped += b.len;
    auto removed = stores.remove(b.hash);
    if (!removed) return Err(CacheError(std::move(removed).error()));
  }
  return dropped;
}

// Turns read-back outcomes into one decision per block. An empty optional means the whole run was
// refused and nothing changed, which differs from a report with no blocks unclaimed. With force
// the refusal is skipped and failed blocks are handled even if none read back intact.
CacheResult<std::optional<SettleReport>> Cache::settle(const std::vector<Verification>& outcomes, bool force) {
  if (!force) {
    size_t verified = 0;
    bool any_intact = false;
    const Verification* first = nullptr;
    for (const Verification& v : outcomes) {
      if (v.kind == VerifyKind::Unverified) continue;
      if (first == nullptr) first = &v;
      ++verified;
      if (v.kind == VerifyKind::Intact) any_intact = true;
    }
    // Uncertain outcomes count as verified but not as intact, so they can bring about the refusal
    // too. When all are Unverified the count stays 0 and settling goes on, leaving those blocks
    // alone.
    if (verified > 0 && !any_intact) {
      log_line("pelkos-core: readiness: cannot verify: none of " + std::to_string(verified) +
               " resident pinned block(s) read back intact, likely a wrong or rotated drive key or a cache volume "
               "that is not the one this index describes; nothing was unclaimed or unlinked. First: " +
               first->description);
      return std::optional<SettleReport>();
    }
  }
  SettleReport report;
  for (const Verification& v : outcomes) {
    if (report.decisions.count(v.hash) != 0) continue;  // only a block's first outcome counts
    uint8_t decision = 3;
    switch (v.kind) {
      case VerifyKind::Intact:
        decision = 0;
        break;
      case VerifyKind::Uncertain:
        log_line(v.description + ". Left alone: the error says nothing about its bytes, so its file reads incomplete "
                                 "until it reads back");
        break;
      case VerifyKind::Unverified:
        break;
      case VerifyKind::Failed: {
        // A block no longer resident has nothing to forget, so it keeps decision 3 and is not
        // logged.
        auto have = index.have(v.hash);
        if (!have) return Err(carry_index(std::move(have).error()));
        if (!*have) break;
        log_line(v.description);
        auto lock = blocks_exclusive();
        if (!lock) return Err(CacheError(std::move(lock).error()));
        auto lost = index.mark_lost(v.hash);
        if (!lost) return Err(carry_index(std::move(lost).error()));
        if (*lost) {
          hot.remove(v.hash);
          resident = minus(resident, v.size);
          ++report.blocks_unclaimed;
          report.bytes_unclaimed += v.size;
          decision = 1;
          // Recorded here because the continue below skips the shared assignment after the switch.
          report.decisions[v.hash] = decision;
          auto removed = stores.remove(v.hash);
          if (!removed) return Err(CacheError(std::move(removed).error()));
          continue;
        }
        log_line("pelkos-core: readiness: block " + platform::to_hex(v.hash) +
                 " failed verification and nothing can fetch it again (unsynced, staged, retained, or no backend "
                 "location); left on disk as found");
        decision = 2;
        break;
      }
    }
    report.decisions[v.hash] = decision;
  }
  return std::optional<SettleReport>(std::move(report));
}

// Checks from cheapest to dearest: readable, right length, right hash. A file of 60 bytes where 64
// are expected is reported by its size and never hashed. Nothing is returned when the hash
// matches, and the function changes no state itself.
std::optional<std::string> integrity_warning(const index::BlockRow& block, const IoResult<Bytes>& outcome) {
  std::string detail;
  if (!outcome) {
    detail = "is marked resident but unreadable (" + outcome.error().text + ")";
  } else if (outcome->size() != block.len) {
    detail = "is " + std::to_string(outcome->size()) + " bytes, expected " + std::to_string(block.len);
  } else {
    cipher::Hash got = cipher::block_hash(*outcome);
    if (got == block.hash) return std::nullopt;
    detail = "has its expected " + std::to_string(block.len) + " bytes but hashes to " + platform::to_hex(got);
  }
  std::string consequence =
      block.unsent ? "it is unsynced and has no other copy, so the read fails" : "refetching it from the backend";
  return "warn: cache-integrity: block " + platform::to_hex(block.hash) + " on disk " + detail + "; " + consequence;
}

}  // namespace pelk::cache
