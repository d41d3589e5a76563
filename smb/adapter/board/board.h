// Board: the process's activity board. It tells the application, through one plain-text file
// (`landings` in the support folder; format in landings_format.h), which saves are still landing on
// a drive and which were kept aside for the person. The landing of saves adds a save's row when it
// is handed over (add_landing), marks the row while the save waits or its answer was lost, and
// drops it when the landing ends; a save kept aside gets a kept row, which the tick removes once
// the person has removed or moved the kept copy. The file is written whole after every change, and
// every 2 s while a landing's row is listed (its done figure may have moved). A failed write is
// logged and changes nothing in memory: the next write tries again, and the tick tries every 2 s
// without a word until one goes through, so rows added while the disk was full reach the
// application once there is room.
//
// Thread-safety: any threads and tasks. Two locks. The rows lock guards the rows and the ticking
// flag. The write lock is held by one write from its render to the rename of its temporary
// (`landings.tmp`), so writes never interleave on that one name and a reader only ever sees a
// whole file. The order is always write lock, then rows lock, then a row's Stager lock: write()
// takes the write lock and renders under the rows lock inside it; every change takes the rows lock
// alone and lets it go before it writes; nothing takes the write lock while holding the rows lock.
// Since every write renders once it holds the write lock, the last write to finish carries every
// change made before it began. File I/O happens only under the write lock, never the rows lock.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "platform/io_error.h"
#include "smb/adapter/board/board_key.h"
#include "smb/adapter/board/board_row.h"
#include "smb/adapter/link/progress.h"
#include "smb/adapter/staging/stager.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {

class Board final : public BoardHook, public std::enable_shared_from_this<Board> {
 public:
  // How long the tick sleeps between its passes.
  static constexpr std::chrono::seconds kTickEvery{2};

  // An empty board for the file at `path`, written at once, so a file left by an earlier run is
  // emptied. Its tick runs on `runtime` with its sleeps on `clock`; without a runtime it never
  // ticks (kept rows then stay until the process ends).
  static std::shared_ptr<Board> make(std::string path, std::optional<asio::any_io_executor> runtime,
                                     std::shared_ptr<TimerClock> clock = steady_timer_clock());
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  const std::string& path() const { return path_; }

  // Renders every row and replaces the file with them; a failure is logged and changes nothing.
  void write();
  // The daemon link writes the board out when a commit's progress changes phase.
  void write_out() override { write(); }

  // A save handed over for landing: the row (share, file, empty kept path) "finishing", empty
  // detail, `total` = the scratch copy's size and its staging record as the source of its done
  // figure. Writes, and starts the tick when it was not running.
  void add_landing(std::string_view share, uint64_t file, std::string_view name, uint64_t total,
                   SharedStager progress);
  // Sets the state and detail of the file's landing row when it has one; writes in any case.
  void mark(std::string_view share, uint64_t file, RowState state, std::string_view detail);
  // Marks the landing row from why its commit failed: a full disk shows "full"; a daemon socket
  // that is missing or refuses shows "waiting" as not answering; anything else "waiting" as turned
  // down for now.
  void waits(std::string_view share, uint64_t file, const SmbError& failure);
  // A save kept aside at `kept_path`: inserts or replaces the row (share, file, kept path) in
  // `state` ("kept" when the drive's file is gone, "unlanded" when the save never reached it),
  // with the path as its detail, the total and no staging record. Writes, and starts the tick
  // when it was not running.
  void kept(std::string_view share, uint64_t file, std::string_view name, uint64_t total, std::string_view kept_path,
            RowState state);
  // Removes the file's landing row, if any; writes in any case.
  void drop_row(std::string_view share, uint64_t file);

  // Spawns the tick on the runtime, detached; without a runtime only clears the ticking flag.
  void start_ticking();
  // Every 2 s: drops the kept rows whose copies are gone, and writes when it dropped one, a
  // landing's row remains, or the last write failed. Ends (clearing the ticking flag under the rows lock) once the board is
  // empty.
  asio::awaitable<void> tick();

 private:
  using Rows = std::map<BoardKey, BoardRow, BoardKeyOrder>;

  Board(std::string path, std::optional<asio::any_io_executor> runtime, std::shared_ptr<TimerClock> clock);
  // Inserts or replaces a row, sets the ticking flag, writes, and starts the tick when the flag was
  // clear.
  void insert(BoardKey key, BoardRow row);
  // Every row's line, in key order, under the rows lock.
  std::string render();
  // Renders and puts the rows under the write lock; notes whether the file shows them.
  IoResult<void> write_rows();
  // The text into the temporary (0600, whatever the umask), renamed over the path.
  IoResult<void> put(std::string_view text) const;

  const std::string path_;
  const std::string temporary_;
  const std::optional<asio::any_io_executor> runtime_;
  const std::shared_ptr<TimerClock> clock_;

  std::mutex write_mu_;
  std::mutex rows_mu_;
  Rows rows_;
  bool ticking_ = false;
  // The last write failed: the file does not show the rows.
  std::atomic<bool> unwritten_{false};
};

}  // namespace pelk::smb::adapter
