/*
 * Decides which files a save may be staged from, by comparing canonical paths as text. stage_roots
 * makes the staging folders and answers them in canonical form; staged_path resolves a client's
 * path and looks for a root above it; open_staged opens that resolved path and repeats the root
 * check on the open descriptor, since folders can change between the two calls. The roots must be
 * canonical already, or a good file would match none of them. Refusals are logged and worded in
 * one helper, so log and answer give the same reason.
 */
#include "daemon/service/write/save/stage_path.h"

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/service/serve/log/daemon_log.h"
#include "platform/text.h"

namespace pelk::service {
namespace {

std::string errno_text(int e) { return std::strerror(e); }

std::string joined(const std::vector<std::string>& roots) {
  std::string out;
  for (const std::string& r : roots) {
    if (!out.empty()) out += ", ";
    out += r;
  }
  return out;
}

// The roots go into the log line but not into the answer, so the caller learns the reason without
// the list of staging folders.
std::string refuse(const std::vector<std::string>& roots, const std::string& path, const std::string& reason) {
  say("pelkos-daemon: REFUSED staged path " + platform::quoted(path) + ": " + reason + "; staging area: " +
      joined(roots));
  return "refused staged path " + platform::quoted(path) + ": " + reason;
}

// realpath needs every component to exist, so a missing path comes back as an error and not as a
// cleaned-up string.
Result<std::string, std::string> canonical_of(const std::string& path) {
  char buf[PATH_MAX];
  if (::realpath(path.c_str(), buf) == nullptr) return Err(errno_text(errno));
  return std::string(buf);
}

// Makes each prefix in turn: for "/a/b" the search from position 1 finds the slash at 2 and makes
// "/a", then finds none and makes "/a/b". A later success clears an earlier error, because only
// the last level decides whether the folder is there.
void make_folder(const std::string& folder) {
  std::string at;
  size_t pos = 0;
  int failed = 0;
  while (pos != std::string::npos) {
    size_t next = folder.find('/', pos + 1);
    at = folder.substr(0, next);
    pos = next;
    if (at.empty() || at == "/") continue;
    // Owner only: a staging folder holds people's bytes before they are sealed.
    if (::mkdir(at.c_str(), 0700) != 0 && errno != EEXIST) failed = errno;
    else failed = 0;
  }
  // mkdir can fail with something other than EEXIST on a folder that is there, for example on a
  // read-only file system, so an existing directory is not reported.
  struct stat st {};
  if (failed != 0 && !(::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))) {
    say("pelkos-daemon: cannot create the staging folder " + folder + ": " + errno_text(failed));
  }
}

const char* outside = ", which is outside the staging area";

}  // namespace

// The character after the root must be a slash: "/a/stage" covers "/a/stage/x" but not
// "/a/stage2/x". The root "/" ends in its own slash and would fail that test, so it is answered
// apart.
bool lies_under(const std::string& path, const std::string& root) {
  if (root == "/") return !path.empty() && path[0] == '/';
  if (path.size() < root.size() || path.compare(0, root.size(), root) != 0) return false;
  return path.size() == root.size() || path[root.size()] == '/';
}

std::vector<std::string> stage_roots(const std::string& drive_root, const StageRootPlaces& places) {
  std::vector<std::string> candidates;
  if (!places.support_dir.empty()) candidates.push_back(platform::join(places.support_dir, "stage"));
  candidates.push_back(platform::join(drive_root, "stage"));
  if (places.stage_dirs) {
    const std::string& dirs = *places.stage_dirs;
    // Splits at colons and skips empty entries: "/a::/b" gives "/a" at 0, nothing at 3 and "/b" at
    // 4. A trailing colon leaves start equal to the size, which substr still accepts.
    size_t start = 0;
    while (start <= dirs.size()) {
      size_t colon = dirs.find(':', start);
      std::string entry = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
      if (!entry.empty()) candidates.push_back(entry);
      if (colon == std::string::npos) break;
      start = colon + 1;
    }
  }
  // Folders are made before they are resolved, as realpath would fail on a missing one. The home
  // candidate is added after this loop, which is what keeps it from being created.
  for (const std::string& c : candidates) make_folder(c);
  candidates.push_back(platform::join(places.home.value_or("/"), "Library/Application Support/FileProvider"));
  std::vector<std::string> roots;
  for (const std::string& c : candidates) {
    auto canonical = canonical_of(c);
    if (!canonical) {
      say("pelkos-daemon: staging root " + c + " is unusable (" + canonical.error() +
          "); a save staged there will be refused");
      continue;
    }
    roots.push_back(*canonical);
  }
  return roots;
}

Result<std::string, std::string> staged_path(const std::vector<std::string>& roots, const std::string& path) {
  // Every file call would read the path only up to its first NUL, and check and stage a file the
  // client did not name.
  if (path.find('\0') != std::string::npos) return Err(refuse(roots, path, "it holds a NUL byte"));
  if (path.empty() || path[0] != '/') return Err(refuse(roots, path, "it is not absolute"));
  struct stat st {};
  // lstat sees a link in the last component as a link; links in parent folders are followed here
  // and judged by where the canonical path ends up.
  if (::lstat(path.c_str(), &st) != 0) return Err(refuse(roots, path, "it cannot be stat'd: " + errno_text(errno)));
  if (S_ISLNK(st.st_mode)) return Err(refuse(roots, path, "it is a symlink"));
  if (!S_ISREG(st.st_mode)) return Err(refuse(roots, path, "it is not a regular file"));
  auto canonical = canonical_of(path);
  if (!canonical) return Err(refuse(roots, path, "it does not resolve: " + canonical.error()));
  for (const std::string& root : roots) {
    if (lies_under(*canonical, root)) return *canonical;
  }
  return Err(refuse(roots, path, "it resolves to " + *canonical + outside));
}

Result<platform::Fd, std::string> open_staged(const std::vector<std::string>& roots, const std::string& given,
                                              const std::string& canonical) {
  // O_NONBLOCK keeps the open from waiting for a writer if a FIFO has taken the file's place since
  // the check; the fstat below then refuses it.
  platform::Fd fd(::open(canonical.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    // Saved at once, since building the texts below may change errno.
    int e = errno;
    if (e == ELOOP) return Err(refuse(roots, given, "it is a symlink"));
    return Err(canonical + ": " + errno_text(e));
  }
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err(canonical + ": " + errno_text(errno));
  if (!S_ISREG(st.st_mode)) return Err(refuse(roots, given, "it is not a regular file"));
  // Blocking reads from here on.
  int flags = ::fcntl(fd.get(), F_GETFL);
  if (flags >= 0) (void)::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK);
  // What was opened, named by the kernel: the folders the open walked, whatever they were then.
  char buf[PATH_MAX];
  std::string link = "/proc/self/fd/" + std::to_string(fd.get());
  ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  if (n < 0) return Err(canonical + ": " + errno_text(errno));
  // readlink writes no terminating NUL, so the length has to come from its result.
  std::string opened(buf, static_cast<size_t>(n));
  for (const std::string& root : roots) {
    if (lies_under(opened, root)) return fd;
  }
  return Err(refuse(roots, given, "it resolves to " + opened + outside));
}

}  // namespace pelk::service
