/*
 * Holds the shared state of one drive's link: connections kept for reuse, the landings registered
 * per file, and the open writers. Reads and listings consult it so that a file shows its newest
 * local content before the drive has it. Each of the three sits behind its own lock.
 */
#include "smb/adapter/link/daemon.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/link/switches.h"

namespace pelk::smb::adapter {

std::shared_ptr<Daemon> Daemon::at(std::string socket_path) {
  Options options;
  options.socket_path = std::move(socket_path);
  return make(std::move(options));
}

std::shared_ptr<Daemon> Daemon::make(Options options) {
  return std::shared_ptr<Daemon>(new Daemon(std::move(options)));
}

Daemon::Daemon(Options options)
    : socket_path_(std::move(options.socket_path)),
      share_name_(std::move(options.share_name)),
      default_limit_(options.default_limit),
      restart_wait_(options.restart_wait),
      landing_size_limit_(no_land() ? UINT64_MAX : kLandingSize),
      clock_(options.clock ? std::move(options.clock) : steady_timer_clock()),
      board_(std::move(options.board)) {}

Daemon::~Daemon() {
  for (int fd : *kept_.lock()) ::close(fd);
}

bool Daemon::reuses_connections(uint8_t op) {
  switch (op) {
    case 2: case 3: case 4: case 8: case 15: case 16: case 17: case 30: case 32: case 38:
      return true;
    default:
      return false;
  }
}

// Takes ownership of fd: it is stored for a later kept_connection, or closed here when the store
// is full, so the caller must not use it afterwards. The inner scope releases the lock before the
// close.
void Daemon::keep_connection(int fd) {
  {
    auto kept = kept_.lock();
    if (kept->size() < kKeptConnections) {
      kept->push_back(fd);
      return;
    }
  }
  ::close(fd);
}

// Hands out the most recently kept descriptor, which the caller then owns, or -1 when none is
// kept.
int Daemon::kept_connection() {
  auto kept = kept_.lock();
  if (kept->empty()) return -1;
  const int fd = kept->back();
  kept->pop_back();
  return fd;
}

size_t Daemon::kept_connections() const { return kept_.lock()->size(); }

std::shared_ptr<Landing> Daemon::landing(uint64_t file_id) {
  auto map = landings_.lock();
  auto it = map->find(file_id);
  if (it == map->end() || it->second.empty()) return nullptr;
  return it->second.back();
}

std::optional<platform::Fd> Daemon::landing_file(uint64_t file_id) {
  auto newest = landing(file_id);
  if (!newest) return std::nullopt;
  auto file = platform::open_file(newest->scratch_path(), O_RDONLY);
  if (!file) {
    log_line(fmt::format("pelkos-smb: item {} is read from the drive, not from its save still landing at {} ({})",
                         file_id, newest->scratch_path(), file.error().text));
    return std::nullopt;
  }
  return std::move(*file);
}

// An item of 100 bytes on the drive with a dirty 300-byte scratch and a 200-byte landing reports
// 300; if the writer is not dirty or its scratch cannot be read, 200; with no landing either, 100.
void Daemon::live_sizes(std::span<Item> items) {
  auto writers = open_writers_.lock();
  auto landings = landings_.lock();
  for (Item& item : items) {
    if (auto w = writers->find(item.id); w != writers->end() && w->second.dirty && w->second.dirty->load()) {
      struct stat st{};
      if (::stat(w->second.scratch_path.c_str(), &st) == 0) {
        item.size = static_cast<uint64_t>(st.st_size);
        continue;
      }
      log_line(fmt::format("pelkos-smb: reporting the drive's size for {}, not its open writer's: its scratch {} is "
                           "unreadable ({})",
                           item.name, w->second.scratch_path, IoError::last("stat " + w->second.scratch_path).text));
    }
    if (auto l = landings->find(item.id); l != landings->end() && !l->second.empty()) {
      item.size = l->second.back()->size();
    }
  }
}

asio::awaitable<void> Daemon::settle(uint64_t file_id) {
  std::vector<std::shared_ptr<Landing>> of_file;
  {
    auto map = landings_.lock();
    if (auto it = map->find(file_id); it != map->end()) of_file = it->second;
  }
  // Every landing is told to stop before the first wait, so they wind down together. Waiting on
  // the copied list keeps them alive without holding the registry lock, which deregistering needs.
  for (auto& l : of_file) l->stop();
  for (auto& l : of_file) (void)co_await l->over();
}

}  // namespace pelk::smb::adapter
