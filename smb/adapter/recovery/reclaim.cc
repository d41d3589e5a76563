/*
 * Clears leftovers of ended writers in two passes, first over the scratch folder and then over its
 * "recovery" folder, adding both to one pair of counts. Files are judged by extension, by whether
 * their writer has ended and, for a ".part", by how many names its bytes have. The count is read
 * just before each removal of a ".part", so the passes cannot both drop a name on the strength of
 * the same old count.
 */
#include "smb/adapter/recovery/reclaim.h"

#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/log.h"
#include "smb/adapter/recovery/stage_entries.h"
#include "smb/adapter/recovery/writer_ended.h"

namespace pelk::smb::adapter {

namespace {

// The number of names of a regular file; 0 for anything else or what cannot be looked at.
nlink_t names_of(const std::string& path) {
  struct stat st {};
  // lstat does not follow a symbolic link, so a link counts as 0 names, like a directory.
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return st.st_nlink;
}

void reclaim_copies(const std::string& folder, Reclaimed& out) {
  std::error_code ec;
  std::filesystem::directory_iterator it(folder, ec);
  if (ec) return;
  for (const std::filesystem::directory_iterator end; it != end; it.increment(ec)) {
    if (ec) break;
    const std::string path = it->path().string();
    const std::string extension = it->path().extension().string();
    if (extension == ".clone") {
      // Here the count only tests for a regular file: a directory named "x.clone" gives 0 and is
      // skipped.
      if (names_of(path) == 0 || !writer_ended(path)) continue;
      if (::unlink(path.c_str()) != 0) continue;
      log_line(fmt::format("pelkos-smb: removed {}, a copy a run that ended was making of a save still landing", path));
      ++out.reclaimed;
    } else if (extension == ".landing") {
      // An intent whose writer ended before renaming it into place: the save's ".land", if any,
      // is the one that counts, and nothing ever reads this one.
      if (names_of(path) == 0 || !writer_ended(path)) continue;
      if (::unlink(path.c_str()) != 0) continue;
      log_line(fmt::format("pelkos-smb: removed {}, an intent a run that ended was still writing", path));
      ++out.reclaimed;
    } else if (extension == ".part") {
      if (!is_gone(with_extension(path, "land")) || !writer_ended(path)) continue;
      const nlink_t names = names_of(path);
      // With 2 names this one can go, with 1 it is kept and counted, and with 0 (a directory, say)
      // nothing happens.
      if (names == 1) {
        log_line(fmt::format(
            "pelkos-smb: {} is the ONLY copy of a save from a run that ended before it could be parked; it is left "
            "in place",
            path));
        ++out.kept;
      } else if (names > 1 && ::unlink(path.c_str()) == 0) {
        ++out.reclaimed;
      }
    }
  }
}

void reclaim_second_names(const std::string& recovery, Reclaimed& out) {
  const auto parts = entries_with_extension(recovery, "part");
  if (!parts) return;
  for (const std::string& part : *parts) {
    // A note makes the parked name the one to keep; without a note, a lone name still stays
    // because its count is 1.
    if (!is_gone(with_extension(part, "txt")) || !writer_ended(part) || names_of(part) < 2) continue;
    if (::unlink(part.c_str()) != 0) continue;
    log_line(
        fmt::format("pelkos-smb: removed {}, a second name for bytes another name in this stage still holds", part));
    ++out.reclaimed;
  }
}

}  // namespace

Reclaimed reclaim(const std::string& folder) {
  Reclaimed out;
  std::error_code ec;
  if (!std::filesystem::is_directory(folder, ec)) return out;
  reclaim_copies(folder, out);
  // Runs second: if "x.part" here and an unnoted one in "recovery" share bytes, the first pass
  // lowers the count to 1 and the recovery name stays.
  reclaim_second_names(platform::join(folder, "recovery"), out);
  return out;
}

}  // namespace pelk::smb::adapter
