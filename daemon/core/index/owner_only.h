// The index holds every name and path of a drive in plaintext, so its files are this account's
// alone: SQLite is built to create its files 0600 (its -wal and -shm take the main file's mode),
// and files an older build left open to other accounts are narrowed.
//
// Thread-safety: no state; any number of threads may call it for the same index at once.
#pragma once

#include <string>

namespace pelk::index {

// Narrows the index file and its -wal and -shm files to 0600 when they grant anything to group or
// others, each through the descriptor it inspected, logging one line for each file narrowed (or
// found open and not narrowable). It never drops a lock an open connection of this process holds,
// so it may run while other connections to the same index are open. What is missing is left to
// SQLite to make. A URI or in-memory name is left alone.
void keep_owner_only(const std::string& index_path);

}  // namespace pelk::index
