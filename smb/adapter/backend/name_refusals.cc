/*
 * Keeps a time-limited map of faulty names that left a folder, and turns down faulty new names
 * with a log line and a record on disk. The map is filled by one method and queried by two others,
 * all under the same mutex, with the folder id and folded name as its key. Refusing does not
 * consult that map: the caller asks it first and comes here once no excuse for the name was found.
 * A failure to write the record is logged and leaves the refusal standing.
 */
#include "smb/adapter/backend/name_refusals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "daemon/core/index/winnames/problem.h"
#include "platform/log.h"
#include "smb/adapter/backend/names.h"
#include "smb/adapter/scratch/private_files.h"

namespace pelk::smb::adapter {
namespace {

// The last stamp written to any refusal file of this process.
std::atomic<uint64_t> last_stamp{0};

// Takes the later of the clock and the last stamp, plus one. With the clock stuck at 1000 and no
// later stamp before it, two calls give 1001 and 1002; a clock set back cannot lower the result. A
// lost exchange reloads `seen` and tries again.
uint64_t next_stamp(int64_t now_ms) {
  uint64_t seen = last_stamp.load();
  for (;;) {
    const uint64_t next = std::max<uint64_t>(now_ms < 0 ? 0 : static_cast<uint64_t>(now_ms), seen) + 1;
    if (last_stamp.compare_exchange_weak(seen, next)) return next;
  }
}

// Characters below U+0020 are written as that character plus 0xF000.
std::string shown(const std::string& name) {
  // Keeps a tab or line break inside a name from splitting the record's tab-separated line. A tab,
  // 0x09, becomes U+F009, the bytes EF 80 89.
  std::string out;
  for (unsigned char c : name) {
    if (c < 0x20) {
      const char32_t u = 0xF000 + c;
      out += static_cast<char>(0xE0 | (u >> 12));
      out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

}  // namespace

void NameRefusals::left(uint64_t folder, const std::string& name) {
  if (!winname::problem(name)) return;
  const int64_t now = setup_.clock();
  std::lock_guard lock(mu_);
  // Expired entries go first, so the cap below counts names still within their time.
  std::erase_if(left_, [&](const auto& entry) { return now - entry.second.at >= kLeftCountsNanos; });
  if (left_.size() >= kLeftCap) {
    auto oldest = left_.begin();
    for (auto it = left_.begin(); it != left_.end(); ++it)
      if (it->second.at < oldest->second.at) oldest = it;
    left_.erase(oldest);
    // Warns once per overflow; the flag is cleared when a later call finds the map below the cap
    // again.
    if (!over_cap_) {
      over_cap_ = true;
      log_line("pelkos-smb: over " + std::to_string(kLeftCap) +
               " names Windows cannot open left a folder through this mount in ten minutes; the oldest are "
               "forgotten first, and a save putting one of those back is refused as a new name");
    }
  } else {
    over_cap_ = false;
  }
  // A name that leaves again replaces its entry, which restarts its ten minutes.
  left_[{folder, names::key(name)}] = Left{now, name};
}

bool NameRefusals::left_lately(uint64_t folder, const std::string& name) {
  const int64_t now = setup_.clock();
  std::lock_guard lock(mu_);
  auto it = left_.find({folder, names::key(name)});
  return it != left_.end() && now - it->second.at < kLeftCountsNanos;
}

std::vector<std::string> NameRefusals::left_in(uint64_t folder) {
  const int64_t now = setup_.clock();
  std::vector<std::string> out;
  std::lock_guard lock(mu_);
  // The map is ordered by folder and then key, and the empty string sorts first, so the walk
  // starts at the folder's first entry and stops at the next folder.
  for (auto it = left_.lower_bound({folder, std::string()}); it != left_.end() && it->first.first == folder; ++it)
    if (now - it->second.at < kLeftCountsNanos) out.push_back(it->second.name);
  return out;
}

SmbResult<void> NameRefusals::check(const std::string& name, const SmbPath& path) {
  auto problem = winname::problem(name);
  if (!problem) return {};
  log_line("pelkos-smb: refused the new name " + path.display_backslash() + ": " + problem->reason() +
           " (Windows cannot open it); nothing was written");
  if (!name.starts_with("._") && setup_.file) record(name);
  return Err(SmbError(SmbError::NameInvalid));
}

void NameRefusals::record(const std::string& name) {
  const std::string& file = *setup_.file;
  const std::string line =
      std::to_string(next_stamp(setup_.wall_millis())) + "\t" + setup_.drive_id + "\t" + shown(name) + "\n";
  auto fail = [&](const std::string& why) {
    log_line("pelkos-smb: could not record the refused name for the app in " + file + " (" + why +
             "); Finder still refused it, but the person is not told which file or why");
  };
  const std::string folder = std::filesystem::path(file).parent_path().string();
  if (!folder.empty()) {
    if (auto made = make_private_folders(folder); !made) return fail(made.error().text);
  }
  struct stat st {};
  // Measured before writing, so the file may pass the limit by one line; the next refusal then
  // starts it afresh.
  const bool too_long = ::stat(file.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_size) > kRefusalsFileLimit;
  const int fd = ::open(file.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC | (too_long ? O_TRUNC : O_APPEND), 0600);
  if (fd < 0) return fail(std::strerror(errno));
  ::fchmod(fd, 0600);
  size_t done = 0;
  while (done < line.size()) {
    // A write may take part of the line or be interrupted; the loop carries on from `done`.
    const ssize_t n = ::write(fd, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      fail(std::strerror(errno));
      break;
    }
    done += static_cast<size_t>(n);
  }
  ::close(fd);
}

}  // namespace pelk::smb::adapter
