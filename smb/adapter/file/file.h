// File: the handle of one drive file or folder opened through a drive share. A read-only File
// reads from the drive through the daemon (or from the copy of a save still landing); a writable
// File owns the file's scratch copy, into which every write goes once the copy has been filled
// with the file's current bytes, and ends the save at FLUSH, CLOSE or its own end: a small save is
// committed while the client waits, a long one is made safe on this Mac and landed in the
// background, a CLOSE under an eject's mark is held, and a save whose answer was lost is made
// safe and landed later, at most once.
//
// Thread-safety: the server core runs operations of one handle at the same time, from any thread
// of its runtime. Writes, truncation, server-side copies, commits and making the save safe are
// serialised by the scratch copy's commit lock; reads and status take no commit lock. The
// revalidation clock has a short lock of its own, never held across a daemon request; the flags
// and counters are atomics; the landing reader is a set-once cell. CLOSE, the close of a
// teardown and the end of the handle take the scratch copy out; the core runs none of them
// beside another operation of the handle.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "platform/files.h"
#include "smb/adapter/file/blocking_pool.h"
#include "smb/adapter/file/reservations.h"
#include "smb/adapter/icon/volume_icon.h"
#include "smb/adapter/landing/share_parts.h"
#include "smb/adapter/link/item.h"
#include "smb/adapter/link/seen.h"
#include "smb/adapter/opens/open_mark.h"
#include "smb/adapter/scratch/scratch.h"
#include "smb/server/backend/handle.h"
#include "smb/server/runtime/set_once.h"

namespace pelk::smb::adapter {

// Capability bits of the daemon that the handle reads.
inline constexpr uint64_t kDaemonChild = 0x400;             // op 32 answers child look-ups
inline constexpr uint64_t kDaemonChecksVersions = 0x10000;  // reads need no revalidation here
inline constexpr uint64_t kDaemonClonesOnto = 0x100000;     // op 44 copies content onto an item

// Reads from a save still landing that take this long or longer are counted and said.
inline constexpr int64_t kSlowLandingReadMs = 50;
// A file's current bytes are fetched in pieces of at most this many bytes.
inline constexpr uint64_t kFillPiece = 8'388'608;
// Written this much since the last early flush, a long save's copy is flushed behind the writes.
inline constexpr uint64_t kEarlyFlushEvery = uint64_t{1} << 28;

// What every File of one share is made over.
struct FileShare {
  SaveParts parts;                          // scratch pool, daemon link, open-file reports, board, runtime
  std::shared_ptr<Seen> seen;
  uint64_t capabilities = 0;                // the daemon's capability word (op 15)
  std::optional<VolumeIcon> icon;           // listed at the share root; none lists no icon
  std::shared_ptr<BlockingPool> blocking;   // none: blocking work runs where it is asked for
  // The full flush a save's copy and intent are made safe with; none is the device's own. Tests
  // stand in one that fails.
  platform::FlushFn flush = nullptr;
};

// One open, as the share backend made it.
struct FileOpen {
  Item item;
  uint64_t folder = 0;                          // the folder that holds the item
  std::unique_ptr<Scratch> scratch;             // present exactly for a writable File
  Reservations reservations;                    // the one-writer guarantee of a writable File
  std::optional<OpenMark> mark;                 // none when the open's mode is 0
  std::unique_ptr<SetOnce<platform::Fd>> landing_reader;  // empty cell (or none) when nothing lands
  uint64_t opened_at = 0;                       // wall-clock ms since 1970
  int64_t open_began = 0;                       // on the link's clock
};

class File final : public Handle {
 public:
  File(std::shared_ptr<const FileShare> share, FileOpen open);
  // The end of the handle: a save promised and long, or unsettled, is handed to a landing;
  // anything else ends here (its scratch copy by its own end rules).
  ~File() override;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  SmbTask<Bytes> read(uint64_t offset, uint32_t length) override;
  SmbTask<uint32_t> write(uint64_t offset, std::span<const uint8_t> bytes) override;
  SmbTask<void> flush() override;
  SmbTask<DirEntry> stat() override;
  SmbTask<void> set_times(FileTimes times) override;
  SmbTask<void> truncate(uint64_t end_of_file) override;
  SmbTask<std::vector<DirEntry>> list_dir(std::optional<std::string> pattern) override;
  SmbTask<std::vector<StreamInfo>> list_streams() override;
  // The scratch copy's file id when there is one, else the item's.
  std::optional<uint64_t> identity() const override;
  uint64_t opened_at() const override { return opened_at_; }
  // Done answers 0 bytes: the daemon copies the content as metadata and no byte passes here.
  OptionalSmbTask<uint64_t> copy_from(uint64_t source) override;

  // The file as it stands now: the item as opened, or the daemon's word for the scratch copy's
  // file once its base has moved on, and for a folder whose time this handle set.
  asio::awaitable<SmbResult<Item>> current();
  // Commits what the scratch copy owes: the new content version when a commit happened.
  asio::awaitable<SmbResult<std::optional<uint64_t>>> commit();
  // Accounts one read from a landing copy that began at `start` (on the link's clock).
  void timed(int64_t start, uint64_t offset, uint64_t n);

  const Item& item() const { return item_; }
  // The scratch copy while the handle holds it.
  Scratch* scratch() const { return scratch_.get(); }
  uint64_t slow_reads() const { return slow_reads_.load(); }

 protected:
  SmbTask<void> on_close() override;
  asio::awaitable<void> on_close_on_teardown() override;

 private:
  Daemon& link() const { return *share_->parts.link; }
  // The landing copy's descriptor, filling the cell when it can be filled now; null otherwise.
  const platform::Fd* landing_copy();
  // Revalidates a reading handle at most once a second: Io when the content changed under it.
  asio::awaitable<SmbResult<void>> revalidate();

  // Fills the scratch copy before its first change (under the commit lock).
  asio::awaitable<SmbResult<void>> ensure_filled();
  asio::awaitable<SmbResult<std::string>> clone_earlier_landing();
  asio::awaitable<SmbResult<void>> fill_from_drive();
  // A write or truncation that changed the copy: owed, and told saving once.
  void changed();
  void flush_behind(uint64_t count);
  void pre_stage();
  // SET_INFO of a folder's times: its write time is kept on the drive.
  SmbTask<void> set_folder_time(FileTimes times);

  // CLOSE of a long save: made safe, handed to a landing, answered. `failed`: why a commit at this
  // CLOSE did not land the save; its row shows it from the start.
  SmbTask<void> close_landed_in_background(const SmbError* failed = nullptr);
  // CLOSE of a save with a refused write standing: never committed; parked, answered `refused`.
  SmbResult<void> close_refused(SmbError refused);
  // CLOSE under an eject's mark: the copy goes to a hold.
  void hold_close_for_eject();
  void end_handle();

  const std::shared_ptr<const FileShare> share_;
  const Item item_;
  const uint64_t folder_;
  const uint64_t opened_at_;
  std::unique_ptr<Scratch> scratch_;
  Reservations reservations_;
  std::optional<OpenMark> mark_;
  std::unique_ptr<SetOnce<platform::Fd>> landing_reader_;

  std::mutex revalidated_mu_;
  int64_t revalidated_at_;

  // At most one early flush runs per copy; the running task holds a share of the flag.
  const std::shared_ptr<std::atomic<bool>> flush_behind_running_ = std::make_shared<std::atomic<bool>>(false);
  std::atomic<bool> saw_recorded_{false};
  std::atomic<bool> served_by_daemon_{false};
  std::atomic<bool> folder_time_set_{false};  // a folder's time was set through this handle
  std::atomic<uint64_t> slow_reads_{0};
};

}  // namespace pelk::smb::adapter
