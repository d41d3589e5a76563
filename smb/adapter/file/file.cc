// The record of a File, what it answers about itself, and the end of the handle.
#include "smb/adapter/file/file.h"

#include <fmt/format.h>

#include <bit>
#include <utility>

#include "platform/log.h"
#include "smb/adapter/file/positional.h"
#include "smb/adapter/landing/registry.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {
namespace {

// A save taken out of a handle at its end, on its way to a landing.
struct HandOver {
  SaveParts parts;
  std::unique_ptr<Scratch> scratch;
  std::optional<OpenMark> mark;
  Reservations reservations;
  bool unsettled = false;
  platform::FlushFn flush = nullptr;

  // Blocking: makes an unsettled save safe first; then, with a runtime, registers its landing,
  // lets the other writers in (the next one starts from this save) and starts the landing.
  void run() {
    if (unsettled) {
      // A failure stops the hand-over before anything is registered, so no landing ever exists for
      // a save that could not be made safe.
      if (auto safe = make_safe(*scratch, false, flush); !safe) {
        log_line(fmt::format("pelkos-smb: could NOT record the unsettled save of {} beside its copy ({}); it is "
                             "parked in recovery/ and the next start settles it",
                             scratch->name(), error_text(safe.error())));
        end();
        return;
      }
    }
    if (!parts.runtime) {
      end();
      return;
    }
    // Registration comes before the release, or a writer let in between would find no landing to
    // start from. It also reads the scratch, which the spawn then moves away.
    std::shared_ptr<Landing> landing = register_landing(parts, *scratch);
    reservations.release();
    spawn_landing_task(parts, std::move(scratch), std::move(mark), std::move(landing));
  }

  // The copy by its own end rules, then the rest.
  void end() {
    // The scratch ends while the reservations still stand, so another writer gets in only after
    // its end rules have run.
    scratch.reset();
    reservations.release();
    mark.reset();
  }
};

}  // namespace

File::File(std::shared_ptr<const FileShare> share, FileOpen open)
    : share_(std::move(share)),
      item_(std::move(open.item)),
      folder_(open.folder),
      opened_at_(open.opened_at),
      scratch_(std::move(open.scratch)),
      reservations_(std::move(open.reservations)),
      mark_(std::move(open.mark)),
      landing_reader_(open.landing_reader ? std::move(open.landing_reader)
                                          : std::make_unique<SetOnce<platform::Fd>>()),
      revalidated_at_(open.open_began) {}

File::~File() { end_handle(); }

// Sorts the save into one of two ends: an owed save that is unsettled, or promised and long, moves
// into a HandOver; any other ends here with its scratch.
void File::end_handle() {
  if (scratch_) {
    Scratch& s = *scratch_;
    const bool owed = s.owed.load();
    const bool unknown = s.outcome_unknown.load();
    const bool unsettled = unknown && owed;
    bool promised_and_long = false;
    // The limit itself counts as long: with a limit of 100 bytes, a save of 100 is handed over and
    // one of 99 is not. A length that cannot be read counts as not long.
    if (s.intent_written.load() && owed && !unknown) {
      auto length = file_length(s.file().get(), s.path());
      promised_and_long = length && *length >= link().landing_size_limit();
    }
    if (promised_and_long || unsettled) {
      // The job owns what it needs and never refers back to this File, which may be gone before a
      // pool thread runs it.
      HandOver over{share_->parts, std::move(scratch_), std::move(mark_), std::move(reservations_), unsettled,
                     share_->flush};
      if (share_->blocking && share_->parts.runtime) {
        share_->blocking->post([over = std::move(over)]() mutable { over.run(); });
      } else {
        // Without a pool or a runtime, the work blocks the thread that ends the handle.
        over.run();
      }
    }
  }
  scratch_.reset();
  reservations_.release();
  mark_.reset();
  landing_reader_.reset();
}

std::optional<uint64_t> File::identity() const {
  if (scratch_) return scratch_->file_id.load(std::memory_order_acquire);
  return item_.id;
}

// The item from the open answers unless a folder time was set through this handle, or an unfilled
// scratch is based on a different version; then the link is asked.
asio::awaitable<SmbResult<Item>> File::current() {
  if (folder_time_set_.load()) co_return co_await link().metadata(item_.id);
  if (!scratch_ || scratch_->filled.load() ||
      scratch_->base_version.load(std::memory_order_acquire) == item_.version) {
    co_return item_;
  }
  co_return co_await link().metadata(scratch_->file_id.load(std::memory_order_acquire));
}

void File::timed(int64_t start, uint64_t offset, uint64_t n) {
  const int64_t ms = (link().clock().now() - start) / 1'000'000;
  if (ms < kSlowLandingReadMs) return;
  const uint64_t count = slow_reads_.fetch_add(1) + 1;
  // Logs only when the count is a power of two: slow reads 1, 2, 4 and 8 are reported, 3 and 5 are
  // not, so a long run of them cannot flood the log.
  if (!std::has_single_bit(count)) return;
  log_line(fmt::format("pelkos-smb: a read of {} from its save still landing took {} ms ({} bytes at byte {}); {} "
                       "read(s) of this handle took {} ms or more",
                       item_.name, ms, n, offset, count, kSlowLandingReadMs));
}

// Returns a borrowed descriptor that landing_reader_ owns, so it must not be used after the handle
// ends. Null means there is no landing copy to read; once the daemon has served a non-empty item,
// no new one is looked up.
const platform::Fd* File::landing_copy() {
  if (const platform::Fd* fd = landing_reader_->get()) return fd;
  if (item_.size > 0 && served_by_daemon_.load()) return nullptr;
  const uint64_t id = scratch_ ? scratch_->file_id.load(std::memory_order_acquire) : item_.id;
  std::optional<platform::Fd> file = link().landing_file(id);
  if (!file) return nullptr;
  // A descriptor that loses the race to fill the cell is dropped (closed) by the cell.
  (void)landing_reader_->set(std::move(*file));
  return landing_reader_->get();
}

asio::awaitable<SmbResult<void>> File::revalidate() {
  if ((share_->capabilities & kDaemonChecksVersions) != 0) co_return SmbResult<void>{};
  {
    // The lock is dropped before the co_await, so two callers may both ask the link.
    std::lock_guard hold(revalidated_mu_);
    if (link().clock().now() - revalidated_at_ < 1'000'000'000) co_return SmbResult<void>{};
  }
  auto now = co_await link().metadata(item_.id);
  if (!now) co_return std::move(now).failure();
  if (now->version != item_.version) {
    co_return Err(SmbError::io(SmbError::IoKind::Other, "content changed during benchmark handle"));
  }
  // Reached only on a matching version, so a failed or mismatched check leaves the old time and
  // does not start a new one-second pause.
  std::lock_guard hold(revalidated_mu_);
  revalidated_at_ = link().clock().now();
  co_return SmbResult<void>{};
}

// Needs a scratch: the pointer is not checked.
void File::changed() {
  Scratch& s = *scratch_;
  s.dirty()->store(true);
  s.set_dirty(true);
}

}  // namespace pelk::smb::adapter
