#include "app/updates/updater/copy_exchange.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <chrono>
#include <filesystem>

#include "app/spine/relocation/copy_manifest.h"
#include "app/spine/relocation/installed_copies.h"
#include "platform/desktop/process_run.h"
#include "platform/files.h"

namespace pelk::app::updates {
namespace {

std::string why(const std::string& what) { return what + ": " + std::strerror(errno); }

// A folder of the copy, deep enough for any build and shallow enough that a crafted tree cannot
// exhaust the helper's descriptors.
constexpr int kDeepest = 32;

// Copies the folder open at `from` into the folder open at `to`, entry by entry through the two
// descriptors, so no name the person could swap for a link is ever followed.
Result<void, std::string> copyTree(int from, int to, const std::string& where, int depth) {
  if (depth > kDeepest) return Err(where + " is nested too deeply");
  const int listing = ::dup(from);
  if (listing < 0) return Err(why(where));
  DIR* dir = ::fdopendir(listing);
  if (!dir) {
    ::close(listing);
    return Err(why(where));
  }
  struct Closer {
    DIR* d;
    ~Closer() { ::closedir(d); }
  } closer{dir};
  while (dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    const std::string path = where.empty() ? name : where + "/" + name;
    struct stat st {};
    if (::fstatat(from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return Err(why(path));
    if (S_ISDIR(st.st_mode)) {
      // A folder keeps no more than its own mode, so nothing the person could not read is shown.
      if (::mkdirat(to, name.c_str(), st.st_mode & 0755) != 0) return Err(why(path));
      platform::Fd in(::openat(from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      platform::Fd out(::openat(to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
      if (!in.valid() || !out.valid() || ::fchmod(out.get(), st.st_mode & 0755) != 0) return Err(why(path));
      if (auto copied = copyTree(in.get(), out.get(), path, depth + 1); !copied.ok()) return copied;
      continue;
    }
    if (!S_ISREG(st.st_mode)) return Err(path + " is neither a folder nor a regular file");
    platform::Fd in(::openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!in.valid()) return Err(why(path));
    struct stat opened {};
    if (::fstat(in.get(), &opened) != 0 || !S_ISREG(opened.st_mode)) return Err(path + " changed while it was copied");
    platform::Fd out(::openat(to, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                              opened.st_mode & 0755));
    if (!out.valid()) return Err(why(path));
    // The mode asked for at creation passes through the umask; the copy's is set whole.
    if (::fchmod(out.get(), opened.st_mode & 0755) != 0) return Err(why(path));
    if (auto copied = platform::copy_contents(in.get(), out.get(), path, path); !copied.ok()) {
      return Err(copied.error().text);
    }
    if (auto flushed = platform::full_flush(out.get(), path); !flushed.ok()) return Err(flushed.error().text);
  }
  return {};
}

}  // namespace

Result<void, std::string> exchangeFolders(const std::string& a, const std::string& b) {
  if (::renameat2(AT_FDCWD, a.c_str(), AT_FDCWD, b.c_str(), RENAME_EXCHANGE) != 0) {
    return Err("the exchange of " + a + " and " + b + " failed: " + std::strerror(errno));
  }
  return {};
}

Result<void, std::string> exchangeCopies(const std::string& staged, const std::string& installed,
                                         std::string_view keyBase64) {
  if (auto problem = spine::signatureProblem(staged, keyBase64)) {
    return Err("the staged copy does not check out: " + *problem);
  }
  const int64_t next = spine::AppMove::bundleBuild(staged);
  const int64_t now = spine::AppMove::bundleBuild(installed);
  if (next <= now) {
    return Err("the staged build " + std::to_string(next) + " is not newer than the installed " + std::to_string(now));
  }
  if (auto swapped = exchangeFolders(staged, installed); !swapped.ok()) return swapped;
  // The old copy now stands where the staged one was.
  const std::string folder = platform::folder_of(installed);
  const std::string previous = platform::join(folder, kPreviousCopyName);
  std::error_code ec;
  std::filesystem::remove_all(previous, ec);
  if (::rename(staged.c_str(), previous.c_str()) != 0) {
    // The new copy is in place already; only the name of the old one is off.
    std::fprintf(stderr, "the previous copy stays at %s: %s\n", staged.c_str(), std::strerror(errno));
  }
  (void)platform::flush_folder(folder);
  return {};
}

Result<platform::Fd, std::string> openStagedBuild(const std::string& path, std::optional<uid_t> owner) {
  if (path.empty() || path.front() != '/') return Err(path + " is not a full path");
  platform::Fd at(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!at.valid()) return Err(why("/"));
  std::string walked;
  size_t from = 1;
  while (from <= path.size()) {
    size_t end = path.find('/', from);
    if (end == std::string::npos) end = path.size();
    const std::string name = path.substr(from, end - from);
    from = end + 1;
    if (name.empty()) continue;
    walked += "/" + name;
    if (name == "." || name == "..") return Err(walked + " names a folder by . or ..");
    platform::Fd next(::openat(at.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!next.valid()) {
      struct stat st {};
      if (::fstatat(at.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode)) {
        return Err(walked + " is a symbolic link");
      }
      return Err(why(walked));
    }
    at = std::move(next);
  }
  if (owner) {
    struct stat st {};
    if (::fstat(at.get(), &st) != 0) return Err(why(path));
    if (!S_ISDIR(st.st_mode) || st.st_uid != *owner) return Err(path + " is not a folder of uid " + std::to_string(*owner));
  }
  return at;
}

Result<void, std::string> exchangeSystemCopy(const std::string& staged, const std::string& installed,
                                             std::string_view keyBase64) {
  auto from = openStagedBuild(staged);
  if (!from.ok()) return Err(from.error());
  return exchangeSystemCopy(from->get(), staged, installed, keyBase64);
}

Result<void, std::string> exchangeSystemCopy(int stagedFolder, const std::string& staged, const std::string& installed,
                                             std::string_view keyBase64) {
  const std::string copy = platform::join(platform::folder_of(installed), kStagedCopyName);
  std::error_code ec;
  std::filesystem::remove_all(copy, ec);
  if (ec) return Err("could not clear " + copy + ": " + ec.message());
  const auto removeCopy = [&copy] {
    std::error_code ignored;
    std::filesystem::remove_all(copy, ignored);
  };
  (void)staged;  // every sentence below names the copy
  if (::mkdir(copy.c_str(), 0755) != 0) return Err(why(copy));
  platform::Fd to(::open(copy.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!to.valid() || ::fchmod(to.get(), 0755) != 0) {
    removeCopy();
    return Err(why(copy));
  }
  if (auto copied = copyTree(stagedFolder, to.get(), "", 0); !copied.ok()) {
    removeCopy();
    return Err("could not copy the staged build: " + copied.error());
  }
  auto exchanged = exchangeCopies(copy, installed, keyBase64);
  if (!exchanged.ok()) removeCopy();
  return exchanged;
}

Result<void, std::string> runAsAdministratorWithin(const std::vector<std::string>& argv, double seconds) {
  const bool root = ::geteuid() == 0;
  const std::string program = root ? argv.front() : "/usr/bin/pkexec";
  const std::vector<std::string> arguments = root ? std::vector<std::string>(argv.begin() + 1, argv.end()) : argv;
  std::string failure;
  auto started = desktop::process_detail::start(program, arguments, std::string("/"), failure);
  if (!started) return Err("could not start " + program + ": " + failure);
  // The child's standard error closes when it ends; until then it is read as it comes.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  std::string err;
  bool ended = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd p{started->error_pipe, POLLIN, 0};
    const int ready = ::poll(&p, 1, static_cast<int>(std::min<int64_t>(left.count(), 1000)));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) continue;
    char buffer[4096];
    const ssize_t n = ::read(started->error_pipe, buffer, sizeof buffer);
    if (n > 0) {
      if (err.size() < 65536) err.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    ended = true;
    break;
  }
  if (!ended && ::kill(started->pid, SIGKILL) == 0) {
    ::close(started->error_pipe);
    int ignored = 0;
    while (::waitpid(started->pid, &ignored, 0) < 0 && errno == EINTR) {
    }
    return Err("no administrator answered within " + std::to_string(static_cast<int>(seconds)) + " s");
  }
  // Ended, or running as root already (beyond this account's signals): its outcome counts.
  desktop::process_detail::Started rest = *started;
  auto outcome = desktop::process_detail::finish(rest);
  const std::string text = desktop::process_detail::errorText(err + (outcome.text.empty() ? "" : "\n" + outcome.text));
  if (outcome.status == 0) return {};
  // pkexec's own answers: 126 the prompt was dismissed, 127 no permission could be had (no
  // authentication agent, or the password refused), which its standard error says.
  if (!root && outcome.status == 126) return Err(std::string("the administrator's password was not given (pkexec exited 126)"));
  if (!root && outcome.status == 127) {
    // Its reason is its first line ("Error executing command as another user: Not authorized");
    // what follows is a notice for the administrator, and the sentence stays one line.
    const std::string reason = text.substr(0, text.find('\n'));
    return Err("the administrator's permission could not be had (pkexec exited 127" +
               (reason.empty() ? "" : ": " + reason) + ")");
  }
  return Err(text.empty() ? program + " exited " + std::to_string(outcome.status) : text);
}

std::vector<std::string> systemSwapArguments(const std::string& staged, const std::string& installed) {
  return {platform::join(installed, std::string("bin/") + kSwapHelperName), staged, installed};
}

}  // namespace pelk::app::updates
