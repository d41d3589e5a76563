#include "daemon/service/serve/log/daemon_log.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <utility>

#include "platform/clock.h"
#include "platform/files.h"
#include "platform/log.h"
#include "platform/text.h"

namespace pelk::service {
namespace {

LogSetup& setup_cell() {
  static auto* setup = new LogSetup();
  return *setup;
}

// daemon.log stays open between lines: a line said while the process has no descriptor left (the
// very moment worth a line) could not open it. A file renamed away or removed (rotated) is let go
// and the path opened again at the next line.
struct OpenFile {
  std::mutex lock;
  std::optional<private_files::AppendLog> file;
  dev_t device = 0;
  ino_t inode = 0;
};

OpenFile& open_file() {
  static auto* file = new OpenFile();
  return *file;
}

// The open file, still the one at the path, or the path opened again; null when neither.
const platform::Fd* current_file(OpenFile& open, const LogSetup& setup) {
  struct stat at {};
  const bool there = ::stat(setup.log_path.c_str(), &at) == 0;
  if (open.file && there && at.st_dev == open.device && at.st_ino == open.inode) return &open.file->fd;
  auto reopened = open_log(setup);
  struct stat held {};
  if (!reopened || ::fstat(reopened->fd.get(), &held) != 0) {
    // Nothing new to write to: the file held (renamed, or the path out of reach) still takes it.
    return open.file ? &open.file->fd : nullptr;
  }
  open.file = std::move(reopened);
  open.device = held.st_dev;
  open.inode = held.st_ino;
  return &open.file->fd;
}

void make_parents(const std::string& dir) {
  if (dir.empty()) return;
  for (size_t at = 1; at <= dir.size(); ++at) {
    if (at == dir.size() || dir[at] == '/') {
      std::string part = dir.substr(0, at);
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return;
    }
  }
}

int64_t stamp_now(const LogSetup& setup) {
  int64_t s = setup.wall_seconds ? setup.wall_seconds() : platform::wall_millis() / 1000;
  return s < 0 ? 0 : s;
}

}  // namespace

void configure_log(LogSetup setup) {
  setup_cell() = std::move(setup);
  OpenFile& open = open_file();
  std::lock_guard hold(open.lock);
  open.file.reset();
}
const LogSetup& log_setup() { return setup_cell(); }

std::optional<private_files::AppendLog> open_log(const LogSetup& setup) {
  if (setup.log_path.empty()) return std::nullopt;
  make_parents(setup.support_dir);
  auto opened = private_files::append_log(setup.log_path);
  if (!opened.ok()) return std::nullopt;
  return std::move(opened).value();
}

void say(std::string_view message) {
  const LogSetup& setup = setup_cell();
  // Every name and path in the message shows its control characters escaped: one line stays one
  // line of daemon.log, whatever a peer named a file.
  const std::string line = platform::escape_controls(
      message.starts_with(kLogPrefix) ? std::string(message) : std::string(kLogPrefix) + std::string(message));
  std::string stamped = std::to_string(stamp_now(setup)) + " " + line;
  if (setup.stderr_is_log) {
    log_line(stamped);
    return;
  }
  log_line(line);
  if (setup.log_path.empty()) return;
  stamped += '\n';
  OpenFile& open = open_file();
  std::lock_guard hold(open.lock);
  if (const platform::Fd* file = current_file(open, setup)) (void)platform::write_all(file->get(), stamped, setup.log_path);
}

void say_about(std::string_view label, std::string_view message) {
  say(std::string(kLogPrefix) + std::string(label) + ": " + std::string(message));
}

void once(std::string& slot, std::string message) {
  if (slot == message) return;
  say(message);
  slot = std::move(message);
}

}  // namespace pelk::service
