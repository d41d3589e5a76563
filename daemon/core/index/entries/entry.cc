/*
 * Turns one row selected with the entry columns into a FileEntry, reading by position, so the
 * order here must match the column lists in the header.
 */
#include "daemon/core/index/entries/entry.h"

namespace pelk::index {

FileEntry row_to_entry(const sql::Stmt& s) {
  FileEntry e;
  e.id = s.int64(0);
  e.parent = s.int64(1);
  e.name = s.text(2);
  e.dir = s.int64(3) != 0;
  e.size = s.int64(4);
  e.pinned = s.int64(5) != 0;
  e.mtime = s.int64(6);
  e.local_bytes = s.int64(7);
  e.pin_failure = s.opt_text(8);
  e.uploading = s.int64(9) != 0;
  e.owed_bytes = s.int64(9);
  // Found by name because its position shifts: 10 without the generation, 11 with it. A query that
  // does not select it leaves the flag false.
  int ru = s.column_index("ru");
  e.uploading_elsewhere = ru >= 0 && s.int64(ru) != 0;
  return e;
}

PinState FileEntry::pin_state() const { return pin_state_of(size, local_bytes, pinned, pin_failure); }

EntryAt row_to_entry_at(const sql::Stmt& s) { return {row_to_entry(s), s.int64(10)}; }

}  // namespace pelk::index
