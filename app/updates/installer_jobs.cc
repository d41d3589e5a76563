/*
 * Clears what an unfinished update left beside an installed copy: both paths are derived from the
 * copy's own, judged by owner, then deleted or noted, and the notes become one outcome.
 */
#include "app/updates/installer_jobs.h"

#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "platform/files.h"

namespace pelk::app::updates {

std::array<std::string, 2> installerJobLabels(const std::string& copy) {
  const std::string staged = platform::join(platform::folder_of(copy), ".pelkDrive.staged");
  return {staged + ".download", staged};
}

StageOutcome removeLeftoverInstallerJobs(const std::string& copy, uid_t uid) {
  std::vector<std::string> removed, problems;
  for (const auto& path : installerJobLabels(copy)) {
    struct stat st {};
    // lstat reads a symbolic link itself, and remove_all deletes the link rather than its target,
    // so the owner compared below is that of the entry removed.
    if (::lstat(path.c_str(), &st) != 0) continue;
    if (st.st_uid != uid) {
      problems.push_back(path + " is waiting in the system domain (an update staged with administrator rights), "
                                "which this app cannot remove; an administrator must run `sudo rm -rf " + path +
                         "` before this app next quits");
      continue;
    }
    // Given an error code, remove_all reports a file-system failure here instead of throwing, so
    // the next path is still tried.
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
    if (ec) {
      problems.push_back(path + ": " + ec.message());
    } else {
      removed.push_back(path);
    }
  }
  const auto joined = [](const std::vector<std::string>& parts, const char* by) {
    std::string out;
    for (const auto& p : parts) out += (out.empty() ? "" : by) + p;
    return out;
  };
  // One path that stays fails the whole call, and what was removed then goes unnamed.
  if (!problems.empty()) {
    return StageOutcome::failed("a staged build may still be exchanged for this copy later: " + joined(problems, "; "));
  }
  if (removed.empty()) return StageOutcome::ok("no staged build was waiting");
  return StageOutcome::ok("removed " + joined(removed, ", "));
}

}  // namespace pelk::app::updates
