/*
 * Saves the share list by building its bytes in memory, writing them to a sibling file and
 * renaming that over the old list, so a reader opens either the old list or the new one, never
 * half of one. Errors end in `publish_shares`, which logs them and tells its caller nothing.
 */
#include "smb/adapter/startup/share_list.h"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/io_error.h"
#include "platform/log.h"

namespace pelk::smb::adapter {
namespace {

IoResult<void> write_list(const std::string& path, const std::string& bytes) {
  const std::string next = path + ".next";
  // A leftover from an interrupted write would make the O_EXCL open fail.
  if (::unlink(next.c_str()) != 0 && errno != ENOENT) return Err(IoError::last("remove " + next));
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(next, O_WRONLY | O_CREAT | O_EXCL, 0600));
  // The umask can take bits from the mode given to open; this sets it exactly.
  if (::fchmod(fd.get(), 0600) != 0) return Err(IoError::last("chmod " + next));
  PELK_TRY(platform::write_all(fd.get(), std::string_view(bytes), next));
  fd.reset();
  if (::rename(next.c_str(), path.c_str()) != 0) {
    // Captured before the unlink, which may overwrite errno.
    IoError failed = IoError::last("rename " + next + " to " + path);
    (void)::unlink(next.c_str());
    return Err(std::move(failed));
  }
  return {};
}

}  // namespace

std::string share_list_bytes(const ShareList& list) {
  std::string out;
  for (const auto& [drive, share] : list) {
    out += drive;
    out += '\0';
    out += share;
    out += '\0';
  }
  return out;
}

void publish_shares(const std::string& path, const ShareList& list) {
  if (auto written = write_list(path, share_list_bytes(list)); !written.ok()) {
    log_line(fmt::format("pelkos-smb: could not write {} ({}); the app mounts only a drive listed there, so a drive "
                         "served since it was last written will not mount",
                         path, written.error().text));
  }
}

void forget_last_run_shares(const std::string& support_folder) {
  publish_shares(platform::join(support_folder, "smb-shares"), {});
}

}  // namespace pelk::smb::adapter
