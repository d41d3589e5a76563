// FileEntry: one namespace entry as every listing, lookup, journal page and search answer carries
// it, and the one reader of the entry row that produces it.
//
// Thread-safety: plain values and pure functions.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>

#include "daemon/core/index/blocks/pins.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

struct FileEntry {
  int64_t id = 0;
  int64_t parent = 0;
  std::string name;
  bool dir = false;
  int64_t size = 0;
  bool pinned = false;
  int64_t mtime = 0;
  int64_t local_bytes = 0;
  std::optional<std::string> pin_failure;
  bool uploading = false;
  int64_t owed_bytes = 0;
  bool uploading_elsewhere = false;
  // Always empty when read from a row; a caller that needs the drive path fills it.
  std::string path;

  // Whether the item is here, pinned, on its way or failed, from the fields above.
  PinState pin_state() const;
};

using EntryAt = std::pair<FileEntry, int64_t>;  // an entry and its generation

// The selected columns of the entry row, read from "files f": positions 0 to 9, then (with the
// generation) f.generation at 10, then the uploading-elsewhere flag named ru.
inline constexpr const char* kEntryColumns =
    "f.id, f.parent, f.name, f.dir, f.size, f.pinned, f.mtime, f.local_bytes, "
    "(SELECT reason FROM pin_failures WHERE file_id = f.id), f.owed_bytes, "
    "EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = f.id) AS ru";
inline constexpr const char* kEntryColumnsWithGeneration =
    "f.id, f.parent, f.name, f.dir, f.size, f.pinned, f.mtime, f.local_bytes, "
    "(SELECT reason FROM pin_failures WHERE file_id = f.id), f.owed_bytes, f.generation, "
    "EXISTS (SELECT 1 FROM remote_uploads WHERE file_id = f.id) AS ru";

// Reads positions 0 to 9 by position and the flag by its name.
FileEntry row_to_entry(const sql::Stmt& s);
// The same, with the generation at position 10.
EntryAt row_to_entry_at(const sql::Stmt& s);

}  // namespace pelk::index
