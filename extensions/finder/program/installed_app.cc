#include "extensions/finder/program/installed_app.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/spine/links/link_instance.h"
#include "app/spine/links/this_copy.h"
#include "daemon/service/serve/peer/process_identity.h"
#include "daemon/service/serve/peer/trust_file.h"
#include "platform/desktop/app_places.h"

namespace pelk::finder {
namespace {

std::optional<std::string> realPath(const std::string& path) {
  char* real = ::realpath(path.c_str(), nullptr);
  if (real == nullptr) return std::nullopt;
  std::string out(real);
  ::free(real);
  return out;
}

// Started in a grandchild of its own session, so it outlives this program and leaves no zombie.
// True only once the program itself runs: the grandchild's exec is reported through a close-on-exec
// pipe, which an exec that succeeds closes unwritten and one that fails fills with its errno.
bool startDetached(const std::string& program, const std::string& link) {
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return false;
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(link.c_str()), nullptr};
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(report[0]);
    ::close(report[1]);
    return false;
  }
  if (child == 0) {
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild != 0) ::_exit(grandchild < 0 ? 1 : 0);
    // Above the descriptors set up below, whatever number the pipe was given.
    const int writer = ::fcntl(report[1], F_DUPFD_CLOEXEC, 4);
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 3);  // our end of the file manager's pair is not the application's
    }
    ::execv(program.c_str(), argv);
    const int error = errno;
    (void)!::write(writer >= 0 ? writer : report[1], &error, sizeof error);
    ::_exit(127);
  }
  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // The grandchild holds the writing end until its exec: the read ends at the exec, either way.
  int error = 0;
  ssize_t got;
  while ((got = ::read(report[0], &error, sizeof error)) < 0 && errno == EINTR) {
  }
  ::close(report[0]);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return false;
  return got == 0;
}

}  // namespace

std::optional<InstalledApp> InstalledApp::fromTrust(const peer::ChosenTrust& trust, std::string* why,
                                                    const std::optional<std::string>& ownCopy) {
  if (trust.form == peer::ChosenTrust::Form::None) {
    if (why) *why = "this build names no trust file";
    return std::nullopt;
  }
  if (!trust.why.empty()) {
    if (why) *why = trust.why;
    return std::nullopt;
  }
  const peer::TrustedProgram* chosen = nullptr;
  for (const peer::TrustedProgram& p : trust.list) {
    if (p.identifier != peer::kAppIdentifier) continue;
    if (ownCopy && spine::copyFolderOfProgram(p.path) == *ownCopy) {
      chosen = &p;
      break;
    }
    if (chosen == nullptr) chosen = &p;
  }
  if (chosen == nullptr) {
    if (why) *why = "the trust file " + trust.path + " names no pelkDrive";
    return std::nullopt;
  }
  auto runtime = desktop::AppPlaces::fromEnvironment().runtimeFolder();
  return InstalledApp(chosen->path, chosen->sha256, runtime.value_or(""));
}

InstalledApp::InstalledApp(std::string program, std::array<uint8_t, 32> digest, std::string runtimeFolder)
    : program_(std::move(program)), digest_(digest), runtimeFolder_(std::move(runtimeFolder)) {}

bool InstalledApp::open(const std::string& link) const {
  if (!runtimeFolder_.empty()) {
    if (auto copy = spine::copyFolderOfProgram(program_)) {
      const auto places = spine::linkPlaces(runtimeFolder_, *copy);
      auto delivered = spine::deliverLinks(places.socket, {link});
      if (delivered && *delivered == 1) return true;
    }
  }
  if (::access(program_.c_str(), X_OK) != 0) return false;
  return startDetached(program_, link);
}

bool InstalledApp::runsIn(pid_t pid) const {
  auto seen = peer::observe_process(static_cast<int32_t>(pid));
  if (!seen) return false;
  auto digest = peer::digest_of(seen->exe_fd);
  ::close(seen->exe_fd);
  const auto installed = realPath(program_);
  return installed && seen->exe_path == *installed && digest && *digest == digest_;
}

}  // namespace pelk::finder
