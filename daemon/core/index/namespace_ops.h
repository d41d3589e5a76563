// NamespaceOps: Index member functions on namespace entries and paths, creating, copying and timing
// entries, alternate data streams, the change journal and name search. Free functions on a
// connection for the same subjects live beside them: paths.h, entries/, journal/, search/.
//
// Thread-safety: as Index (one thread at a time per handle).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "daemon/core/index/entries/entry.h"
#include "daemon/core/index/index_core.h"
#include "daemon/core/index/journal/journal.h"

namespace pelk::index {

// A row's name, folder flag and size, live or displaced.
struct ItemSpan {
  std::string name;
  bool dir = false;
  int64_t size = 0;
};

class NamespaceOps : public virtual IndexCore {
 public:
  // Entries and listings. Listings never answer displaced rows; entry and span do.
  IndexResult<std::optional<FileEntry>> entry(int64_t id);
  // Live children by stored name (byte order).
  IndexResult<std::vector<FileEntry>> children(int64_t folder);
  // Live children whose stored name is greater than `after`, at most `limit`.
  IndexResult<std::vector<EntryAt>> children_page(int64_t folder, std::string_view after, uint64_t limit);
  // Every live row but the root with an id above `after` (negative counts as 0), by id.
  IndexResult<std::vector<EntryAt>> live_page(int64_t after, uint64_t limit);
  // The live child (never the folder itself) whose folded name key equals that of `name`.
  IndexResult<std::optional<EntryAt>> child_named(int64_t folder, std::string_view name);
  IndexResult<std::optional<ItemSpan>> span(int64_t id);

  // Drive paths: path_of also answers a displaced row's old path; live_path_of answers none for it.
  IndexResult<std::optional<std::string>> path_of(int64_t id);
  IndexResult<std::optional<std::string>> live_path_of(int64_t id);

  // True when no row but the root exists; displaced rows count.
  IndexResult<bool> is_empty();
  IndexResult<std::optional<std::string>> public_id(int64_t id);
  // The row's public id and its parent's.
  IndexResult<std::optional<std::pair<std::string, std::string>>> public_ids(int64_t id);
  IndexResult<std::optional<int64_t>> live_by_public_id(std::string_view public_id);

  // Creating. An empty file with a created-empty mark, linked to a save that just left the name.
  IndexResult<int64_t> create_file(int64_t folder, std::string_view name);
  // A folder; an existing live folder of that name answers its id.
  IndexResult<int64_t> mkdir_in(int64_t folder, std::string_view name);
  // Copies a file or a whole tree under a new name (block maps by reference, streams, no pins);
  // none when the source is missing, displaced or the root. Answers (new id, its drive path).
  IndexResult<std::optional<std::pair<int64_t, std::string>>> clone_node(int64_t source, int64_t folder,
                                                                          std::string_view name);
  // Copies a file's content onto an empty file at the expected generation; the target's new
  // generation.
  IndexResult<int64_t> clone_onto(int64_t source, int64_t target, int64_t expected_generation);
  // Sets a file's or a folder's modification time without a content change; false for a missing id.
  IndexResult<bool> set_mtime(int64_t id, int64_t mtime_ms);

  // Named streams, compared byte for byte. Reads look at exactly the id given.
  IndexResult<std::vector<std::pair<std::string, int64_t>>> streams(int64_t id);
  IndexResult<std::optional<sql::Bytes>> stream(int64_t id, std::string_view name);
  // Writes land where a write to the item must go (a late generation for a displaced item).
  IndexResult<int64_t> set_stream(int64_t id, std::string_view name, std::span<const uint8_t> data);
  IndexResult<bool> remove_stream(int64_t id, std::string_view name);

  // The change journal: (epoch, head), and the changes after a cursor.
  IndexResult<std::pair<uint64_t, uint64_t>> journal_anchor();
  IndexResult<journal::Changes> changes_since(uint64_t epoch, uint64_t seq, uint64_t limit);

  // Live items below `scope` (0: the whole drive) with ids above `after` whose names contain every
  // word of the query; at most `limit`, by id.
  IndexResult<std::vector<FileEntry>> search(std::string_view query, int64_t scope, int64_t after, uint64_t limit);

 protected:
  NamespaceOps() = default;
  NamespaceOps(NamespaceOps&&) noexcept = default;
  // Holds no state of its own: the handle's state is IndexCore's, assigned once by Index.
  NamespaceOps& operator=(NamespaceOps&&) noexcept { return *this; }
};

}  // namespace pelk::index
