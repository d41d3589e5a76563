/*
 * Keeps a list of saves in memory and mirrors it to a status file. Each change edits the rows
 * under rows_mu_, lets go of it, and then calls write, which renders all rows and replaces the
 * file. While there are rows and a runtime, the tick coroutine refreshes progress, drops rows
 * whose kept copy is gone, and retries a failed write. write_mu_ is taken before rows_mu_, and
 * render takes the latter itself, so a caller must not hold it when it calls write.
 */
#include "smb/adapter/board/board.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/unicode.h"
#include "smb/adapter/board/landings_format.h"

namespace pelk::smb::adapter {
namespace {

constexpr mode_t kStatusMode = 0600;

bool still_there(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

}  // namespace

Board::Board(std::string path, std::optional<asio::any_io_executor> runtime, std::shared_ptr<TimerClock> clock)
    : path_(std::move(path)),
      temporary_(path_ + ".tmp"),
      runtime_(std::move(runtime)),
      clock_(clock ? std::move(clock) : steady_timer_clock()) {}

std::shared_ptr<Board> Board::make(std::string path, std::optional<asio::any_io_executor> runtime,
                                   std::shared_ptr<TimerClock> clock) {
  std::shared_ptr<Board> board(new Board(std::move(path), std::move(runtime), std::move(clock)));
  // With no rows yet this writes an empty list, which replaces whatever an earlier run left at the
  // path.
  board->write();
  return board;
}

void Board::write() {
  if (auto written = write_rows(); !written.ok()) {
    log_line(fmt::format(
        "pelkos-smb: could not list the saves still landing for the app at {} ({}); Transfers does not show them",
        path_, written.error().text));
  }
}

IoResult<void> Board::write_rows() {
  // Held from rendering to rename, so that a text rendered earlier cannot land on top of a newer
  // one.
  std::lock_guard writing(write_mu_);
  const std::string text = render();
  auto put_in_place = put(text);
  unwritten_.store(!put_in_place.ok());
  return put_in_place;
}

std::string Board::render() {
  std::lock_guard hold(rows_mu_);
  std::string text;
  for (const auto& [key, row] : rows_) append_landings_line(text, key, row, row.done());
  return text;
}

// The text goes to a temporary beside the target and is renamed over it, so a reader finds the old
// list or the whole new one, not a half-written file. A failure after the open removes the
// temporary and leaves the old list in place.
IoResult<void> Board::put(std::string_view text) const {
  auto opened = platform::open_nofollow(temporary_, O_WRONLY | O_CREAT | O_TRUNC, kStatusMode);
  if (!opened.ok()) return std::move(opened).failure();
  platform::Fd fd = std::move(opened).value();
  auto fail = [&](IoError e) -> IoResult<void> {
    ::unlink(temporary_.c_str());
    return Err(std::move(e));
  };
  // A temporary left by an earlier run keeps its old mode through O_TRUNC, and a fresh one gets the
  // umask's: the file names people's files, so it is made 0600 either way.
  if (::fchmod(fd.get(), kStatusMode) != 0) return fail(IoError::last("chmod " + temporary_));
  if (auto written = platform::write_all(fd.get(), text, temporary_); !written.ok()) {
    return fail(std::move(written).error());
  }
  fd.reset();
  if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
    return fail(IoError::last("rename " + temporary_ + " to " + path_));
  }
  return {};
}

void Board::insert(BoardKey key, BoardRow row) {
  bool was_ticking = false;
  {
    std::lock_guard hold(rows_mu_);
    rows_.insert_or_assign(std::move(key), std::move(row));
    // The flag is read and set under the same lock as the insert, so of two inserts at once only
    // one starts the coroutine.
    was_ticking = ticking_;
    ticking_ = true;
  }
  write();
  if (!was_ticking) start_ticking();
}

void Board::add_landing(std::string_view share, uint64_t file, std::string_view name, uint64_t total,
                        SharedStager progress) {
  // The empty kept path marks the row of a save on its way; mark and drop_row look up exactly this
  // key.
  insert(BoardKey{std::string(share), file, {}},
         BoardRow{std::string(name), {}, RowState::Finishing, total, std::move(progress)});
}

void Board::kept(std::string_view share, uint64_t file, std::string_view name, uint64_t total,
                 std::string_view kept_path, RowState state) {
  // The path is part of the key, so one file can have several kept copies listed beside its
  // landing row. The key holds the path's exact bytes, the row only its text form.
  insert(BoardKey{std::string(share), file, std::string(kept_path)},
         BoardRow{std::string(name), platform::lossy_utf8(kept_path), state, total, nullptr});
}

void Board::mark(std::string_view share, uint64_t file, RowState state, std::string_view detail) {
  {
    std::lock_guard hold(rows_mu_);
    auto it = rows_.find(BoardKey{std::string(share), file, {}});
    // The row may have been dropped already; then no state changes, though the file is still
    // written.
    if (it != rows_.end()) {
      it->second.state = state;
      it->second.detail = std::string(detail);
    }
  }
  write();
}

// DiskFull gives Full. Other failures give Waiting, and the detail depends on the kind: Io with
// ConnectionRefused reads as the daemon not answering, while AccessDenied reads as the drive
// turning the save down.
void Board::waits(std::string_view share, uint64_t file, const SmbError& failure) {
  if (failure.kind() == SmbError::DiskFull) return mark(share, file, RowState::Full, kDiskFull);
  const bool unreachable = failure.kind() == SmbError::Io && (failure.io_kind() == SmbError::IoKind::NotFound ||
                                                              failure.io_kind() == SmbError::IoKind::ConnectionRefused);
  mark(share, file, RowState::Waiting, unreachable ? kDaemonNotAnswering : kDriveTurnedItDown);
}

void Board::drop_row(std::string_view share, uint64_t file) {
  {
    std::lock_guard hold(rows_mu_);
    rows_.erase(BoardKey{std::string(share), file, {}});
  }
  write();
}

void Board::start_ticking() {
  if (!runtime_) {
    // Without a runtime nothing ticks, so the flag set by insert is taken back; the file then
    // changes only when a row does.
    std::lock_guard hold(rows_mu_);
    ticking_ = false;
    return;
  }
  asio::co_spawn(*runtime_, [self = shared_from_this()] { return self->tick(); }, asio::detached);
}

asio::awaitable<void> Board::tick() {
  for (;;) {
    co_await wait_until(*clock_, clock_->now() + std::chrono::nanoseconds(kTickEvery).count());
    bool dropped = false;
    bool landing_listed = false;
    bool empty = false;
    {
      std::lock_guard hold(rows_mu_);
      // The key's path, not the detail: the detail is the path as text, which for a path that is
      // not UTF-8 names no file.
      for (auto it = rows_.begin(); it != rows_.end();) {
        if (keeps_a_copy(it->second.state) && !still_there(it->first.kept_path)) {
          it = rows_.erase(it);
          dropped = true;
        } else {
          // A landing row is never dropped here, but it makes the file be rewritten on each tick,
          // since its done count can move without any call to the board.
          landing_listed = landing_listed || !keeps_a_copy(it->second.state);
          ++it;
        }
      }
      empty = rows_.empty();
      // Cleared under the lock that saw the rows empty. An insert after this finds the flag down
      // and starts a new coroutine; cleared later, that insert could count on this one just as it
      // ends.
      if (empty) ticking_ = false;
    }
    if (dropped || landing_listed) {
      write();
    } else if (unwritten_.load()) {
      // Tried again without a word: the failure was said when it came.
      (void)write_rows();
    }
    if (empty) co_return;
  }
}

}  // namespace pelk::smb::adapter
