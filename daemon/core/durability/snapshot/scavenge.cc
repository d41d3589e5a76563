/*
 * Clears away the plaintext work copy of an interrupted snapshot and hands back notes for the
 * caller. scavenge takes the snapshot lock before it calls scavenge_copy, which takes none itself
 * and relies on its caller to hold it.
 */
#include "daemon/core/durability/snapshot/scavenge.h"

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include "daemon/core/durability/snapshot/names.h"
#include "daemon/core/durability/snapshot/snapshot_lock.h"

namespace pelk::snapshot {

SnapshotResult<std::vector<std::string>> scavenge(const std::string& index_path) {
  std::vector<std::string> notes;
  auto held = lock(index_path);
  if (!held) {
    // Busy becomes a note, since the work copy may belong to a snapshot still running; any other
    // lock failure is returned.
    if (held.error().kind() != SnapshotError::Kind::Busy) return std::move(held).failure();
    notes.push_back("skipped the check for plaintext an interrupted snapshot left behind: " + held.error().text() +
                    "; the next snapshot makes it under its own lock");
    return notes;
  }
  scavenge_copy(index_path, notes);
  return notes;
}

void scavenge_copy(const std::string& index_path, std::vector<std::string>& notes) {
  std::string work = sidecar(index_path, ".snapshot-work");
  struct stat st {};
  // lstat looks at the entry itself, so even a dangling link is found here.
  if (::lstat(work.c_str(), &st) != 0) return;
  remove_private(work, "a plaintext copy an interrupted snapshot left behind");
  notes.push_back("removed a plaintext index copy an interrupted snapshot left at " + work);
}

void remove_private(const std::string& path, const std::string& description) {
  std::error_code ec;
  // Takes a single file or a whole directory, and the error_code form reports file system errors
  // without throwing.
  std::filesystem::remove_all(path, ec);
  if (!ec || ec == std::errc::no_such_file_or_directory) return;
  std::string line = "pelkos: could not remove " + description + " at " + path + ": " + ec.message() +
                     "; it holds plaintext index metadata\n";
  std::fputs(line.c_str(), stderr);
}

}  // namespace pelk::snapshot
