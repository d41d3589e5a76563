/*
 * Builds the list of drives to serve by passing each candidate root through add, which completes
 * relative paths, refuses bad or repeated names with a log line, and warns about roots inside a
 * git checkout. Because add keeps the first drive of a given name, the order in which
 * discover_drives offers candidates decides which one wins. Nothing is kept between calls, so a
 * retry sees folders created or removed since the last one.
 */
#include "daemon/service/serve/startup/discovery.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "daemon/core/sealing/drive/label.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/files.h"

namespace pelk::service {
namespace {

// Exists, or cannot be examined for a reason other than its absence.
bool present(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 || errno != ENOENT;
}

// Links are followed, so a link to a key file counts, while a folder of that name or a path that
// cannot be examined does not.
bool regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The nearest folder at or above root that holds ".git", if any.
std::optional<std::string> checkout_above(const std::string& root) {
  std::string at = root;
  while (true) {
    struct stat st {};
    // Any entry named .git matches, a plain file or a dangling link too, since lstat does not
    // follow it. With /a/.git present, a root of /a/b/c is tried at /a/b/c, /a/b and /a, and /a is
    // returned.
    if (::lstat(platform::join(at, ".git").c_str(), &st) == 0) return at;
    if (at == "/" || at.empty()) return std::nullopt;
    std::string up = platform::folder_of(at);
    if (up == at || up.empty()) return std::nullopt;
    at = up;
  }
}

void add(std::vector<FoundDrive>& drives, const std::string& base, std::string name, std::string path) {
  std::string root = path.starts_with("/") ? path : platform::join(base, path);
  if (!drive::name_ok(name)) {
    say("skipping " + root + ": drive name must be 1 to " + std::to_string(drive::kNameMaxBytes) +
        " bytes, no / : or leading dot");
    return;
  }
  for (const FoundDrive& d : drives) {
    if (d.name == name) {
      say("skipping " + root + ": a drive named " + name + " is already served");
      return;
    }
  }
  // This is a warning alone: the drive is still added below.
  if (auto checkout = checkout_above(root)) {
    say(name + ": its cache root " + root + " is inside the source checkout at " + *checkout +
        "; blocks, the index and every retained version of every deleted file live in a git working tree. This is "
        "the DEV layout (PELKOS_ROOT's default is the relative `.pelkos-dev`, which lands wherever this process was "
        "started). Nothing a customer runs should read this line.");
  }
  drives.push_back({std::move(name), std::move(root)});
}

}  // namespace

Result<std::vector<FoundDrive>, StartError> discover_drives(const DiscoveryInput& input) {
  std::vector<FoundDrive> drives;
  if (input.root) {
    if (present(*input.root)) {
      add(drives, input.base, "pelkDrive", *input.root);
    } else {
      say(input.root_source + " is " + *input.root + ", which does not exist; it is not served as a drive");
    }
  }
  if (input.drives_dir) {
    const std::string& dir = *input.drives_dir;
    DIR* listing = ::opendir(dir.c_str());
    if (!listing && errno == ENOENT) {
      say("PELKOS_DRIVES_DIR is " + dir + ", which does not exist; serving no drives from it");
    } else if (!listing) {
      return Err(StartError::ordinary("cannot list PELKOS_DRIVES_DIR " + dir + ": " + std::strerror(errno)));
    } else {
      std::vector<std::string> roots;
      while (struct dirent* e = ::readdir(listing)) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        std::string path = platform::join(dir, name);
        if (regular_file(platform::join(path, "key")) || regular_file(platform::join(path, "key.envelope"))) {
          roots.push_back(path);
        }
      }
      ::closedir(listing);
      // readdir promises no order, so sorting keeps the slot positions the same from one attempt
      // to the next.
      std::sort(roots.begin(), roots.end());
      for (const std::string& path : roots) add(drives, input.base, platform::last_component(path), path);
      // A single root accepted above counts here too, so the line appears when nothing at all was
      // found.
      if (drives.empty()) {
        say("pelkos-daemon: no drives in this Mac's drives folder yet; serving the fleet socket so one can be created "
            "or shared here");
      }
    }
  }
  if (!input.root && !input.drives_dir) add(drives, input.base, "pelkDrive", ".pelkos-dev");
  // With a drives folder an empty list is a success, because drives can still be created there
  // later.
  if (!input.drives_dir && drives.empty()) return Err(StartError::lasting(kNoDrivesText));
  return drives;
}

}  // namespace pelk::service
