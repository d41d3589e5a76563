/*
 * Rows come from the main index first; each hash is then looked up in a copied store set, and
 * those no store can locate are kept. One function reduces them to totals, the other returns the
 * rows themselves, read page by page for each pinned file.
 */
#include "daemon/service/workers/away/blocks_off_disk.h"

#include <set>

#include "daemon/service/workers/away/attach.h"
#include "daemon/service/read/tree/connections.h"

namespace pelk::service::away {
namespace {

constexpr uint32_t kRowsPerPage = 4096;

}  // namespace

Result<WaitingSaves, std::string> waiting_saves(Daemon& drive) {
  std::vector<index::OwedBlock> owed;
  {
    tree::Asked ix = tree::main_of(drive);
    auto rows = ix->owed_blocks();
    if (!rows.ok()) return Err(rows.error().display());
    owed = std::move(*rows);
  }
  const stores::Stores set = stores_of(drive);
  std::set<int64_t> files;
  std::set<index::Hash> hashes;
  WaitingSaves out;
  for (const index::OwedBlock& block : owed) {
    if (set.locate(block.hash).ok()) continue;
    files.insert(block.file_id);
    // A block shared by two files adds both files but its length once: one 4096-byte block owed by
    // two files gives files 2 and bytes 4096.
    if (hashes.insert(block.hash).second) out.bytes += static_cast<uint64_t>(block.len);
  }
  out.files = files.size();
  return out;
}

Result<std::vector<index::BlockRow>, std::string> away_pinned(Daemon& drive) {
  std::vector<int64_t> files;
  {
    tree::Asked ix = tree::main_of(drive);
    auto items = ix->pinned_items();
    if (!items.ok()) return Err(items.error().display());
    for (const auto& item : *items) {
      if (!item.dir) files.push_back(item.id);
    }
  }
  const stores::Stores set = stores_of(drive);
  std::set<index::Hash> seen;
  std::vector<index::BlockRow> out;
  for (int64_t file : files) {
    uint32_t first = 0;
    for (;;) {
      std::vector<index::BlockRow> page;
      {
        tree::Asked ix = tree::main_of(drive);
        auto rows = ix->blocks_from(file, first, kRowsPerPage);
        if (!rows.ok()) return Err(rows.error().display());
        page = std::move(*rows);
      }
      for (index::BlockRow& row : page) {
        // The resident test comes first, so a row that is not resident does not mark its hash as
        // seen and hide a later resident row.
        if (!row.resident || !seen.insert(row.hash).second) continue;
        if (set.locate(row.hash).ok()) continue;
        row.resident = false;
        out.push_back(row);
      }
      // A short page is the last one. A file of exactly 4096 rows costs a second, empty read, and
      // leaving here keeps back() off an empty page.
      if (page.size() < kRowsPerPage) break;
      first = page.back().idx + 1;
    }
  }
  return out;
}

}  // namespace pelk::service::away
