#include "app/views/main-window/model/copy_in.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <vector>

#include "app/models/items/path_names.h"
#include "platform/desktop/app_log.h"
#include "platform/files.h"
#include "platform/random.h"

namespace pelk::app::views {
namespace {

const desktop::AppLogger& log() {
  static const desktop::AppLogger logger = desktop::appLogger("main-win");
  return logger;
}

std::error_code lastError() { return std::error_code(errno, std::generic_category()); }

// A descriptor closed when it goes.
struct Fd {
  int fd = -1;
  explicit Fd(int f) : fd(f) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

std::error_code copyAt(int fromDir, const char* fromName, int toDir, const char* toName);

std::error_code copyFolderAt(int from, int toDir, const char* toName, mode_t mode) {
  if (::mkdirat(toDir, toName, (mode & 07777) | S_IRWXU) != 0) return lastError();
  Fd to(::openat(toDir, toName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (to.fd < 0) return lastError();
  // fdopendir takes the descriptor it is given; hand it its own.
  const int listing = ::dup(from);
  if (listing < 0) return lastError();
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return lastError();
  }
  std::error_code failed;
  errno = 0;
  while (dirent* entry = ::readdir(dir)) {
    const std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    if ((failed = copyAt(from, entry->d_name, to.fd, entry->d_name))) break;
    errno = 0;
  }
  if (!failed && errno != 0) failed = lastError();
  ::closedir(dir);
  return failed;
}

// One entry, by name inside its folder: never through a link, so a link swapped in mid-walk is
// copied as the link it is.
std::error_code copyAt(int fromDir, const char* fromName, int toDir, const char* toName) {
  struct stat st {};
  if (::fstatat(fromDir, fromName, &st, AT_SYMLINK_NOFOLLOW) != 0) return lastError();
  if (S_ISLNK(st.st_mode)) {
    std::string target(static_cast<size_t>(st.st_size > 0 ? st.st_size : PATH_MAX) + 1, '\0');
    const ssize_t n = ::readlinkat(fromDir, fromName, target.data(), target.size());
    if (n < 0) return lastError();
    target.resize(static_cast<size_t>(n));
    return ::symlinkat(target.c_str(), toDir, toName) == 0 ? std::error_code() : lastError();
  }
  if (S_ISDIR(st.st_mode)) {
    Fd from(::openat(fromDir, fromName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (from.fd < 0) return lastError();
    return copyFolderAt(from.fd, toDir, toName, st.st_mode);
  }
  // Sockets, pipes and devices hold no bytes to keep.
  if (!S_ISREG(st.st_mode)) return {};
  Fd in(::openat(fromDir, fromName, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (in.fd < 0) return lastError();
  Fd out(::openat(toDir, toName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, st.st_mode & 07777));
  if (out.fd < 0) return lastError();
  auto copied = platform::copy_contents(in.fd, out.fd, fromName, toName);
  if (!copied.ok()) return std::error_code(copied.error().code, std::generic_category());
  return {};
}

std::string describe(const std::error_code& e) { return e.message(); }

}  // namespace

CopyInTests CopyInTests::live() {
  CopyInTests t;
  t.exists = [](const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0;
  };
  t.sameFile = isSameFile;
  t.resolved = [](const std::string& path) {
    char* real = ::realpath(path.c_str(), nullptr);
    if (!real) return path;
    std::string out = real;
    std::free(real);
    return out;
  };
  return t;
}

CopyInPlan planCopyIn(const std::vector<std::string>& sources, const CopyInTarget& target, const CopyInTests& tests) {
  CopyInPlan plan;
  const std::string destination = standardizedPath(target.destination);
  const std::string realDestination = tests.resolved ? tests.resolved(destination) : destination;
  std::set<std::string> planned;
  const auto take = [&](const std::string& path) {
    const std::string key = pathKey(path);
    return !planned.contains(key) && !tests.exists(path);
  };
  for (const std::string& given : sources) {
    const std::string source = standardizedPath(given);
    // The root has no last component; it goes by its own path.
    const std::string name = source == "/" ? source : platform::last_component(source);
    if (isWithin(source, target.driveRoot)) {
      if (pathKey(platform::folder_of(source)) != pathKey(destination)) {
        plan.notes.push_back(name + " is already on " + target.driveName +
                             ", so it was not copied again. Move it in Files to put it in " + target.folderName + ".");
      }
      continue;
    }
    // A folder copied into its own subtree would copy its copy again, until the drive is full.
    if (isWithin(destination, source) || (tests.resolved && isWithin(realDestination, tests.resolved(source)))) {
      plan.notes.push_back(name + " holds " + target.folderName + ", so it was not copied into it.");
      continue;
    }
    const std::string first = platform::join(destination, name);
    if (take(first)) {
      plan.copies.emplace_back(source, first);
      planned.insert(pathKey(first));
      continue;
    }
    if (!planned.contains(pathKey(first)) && tests.sameFile(source, first)) {
      plan.notes.push_back(name + " is already in " + target.folderName + ", so it was left as it is.");
      continue;
    }
    const std::string base = nameWithoutExtension(name);
    const std::string ext = pathExtension(name);
    for (uint64_t i = 2;; ++i) {
      const std::string candidate = base + " " + std::to_string(i) + (ext.empty() ? "" : "." + ext);
      const std::string path = platform::join(destination, candidate);
      if (!take(path)) continue;
      plan.notes.push_back("A different " + name + " is already in " + target.folderName +
                           ", so this one was added as " + candidate + ".");
      plan.copies.emplace_back(source, path);
      planned.insert(pathKey(path));
      break;
    }
  }
  return plan;
}

std::string copyTemporaryName() { return ".pelk-copy-" + platform::random_uuid(platform::HexCase::upper); }

std::error_code copyIn(const std::string& source, const std::string& destination, const platform::RenameCalls& calls) {
  const std::string temporary = platform::join(platform::folder_of(destination), copyTemporaryName());
  const std::string sourceFolder = platform::folder_of(source), sourceName = platform::last_component(source);
  const std::string temporaryFolder = platform::folder_of(temporary), temporaryName = platform::last_component(temporary);
  std::error_code failed;
  {
    Fd from(::open(sourceFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    Fd to(::open(temporaryFolder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    failed = from.fd < 0 || to.fd < 0 ? lastError() : copyAt(from.fd, sourceName.c_str(), to.fd, temporaryName.c_str());
  }
  if (!failed) {
    // The finished copy takes its name without replacing anything that arrived there meanwhile.
    auto placed = platform::rename_reserving(temporary, destination, calls);
    if (placed.ok()) return {};
    failed = std::error_code(placed.error().code, std::generic_category());
  }
  std::error_code gone;
  struct stat st {};
  if (::lstat(temporary.c_str(), &st) == 0) {
    std::filesystem::remove_all(temporary, gone);
    if (gone) {
      log().error("copy in: %{public}s failed and its partial copy %{public}s could not be removed: %{public}s",
                  sourceName, temporaryName, describe(gone));
    }
  }
  return failed;
}

bool isSameFile(const std::string& a, const std::string& b) {
  struct stat sa {}, sb {};
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  if (S_ISDIR(sa.st_mode)) return S_ISDIR(sb.st_mode);
  if (S_ISDIR(sb.st_mode)) return false;
  return static_cast<uint64_t>(sa.st_size) == static_cast<uint64_t>(sb.st_size);
}

}  // namespace pelk::app::views
