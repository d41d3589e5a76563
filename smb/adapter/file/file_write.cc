// What changes a file through its handle: writes and truncation into the scratch copy (with the
// staging bookkeeping, the early flush and the pre-staging of a long save), content times, and
// server-side copies.
#include <unistd.h>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <string>
#include <vector>

#include "platform/log.h"
#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/file.h"
#include "smb/adapter/file/given_time.h"
#include "smb/adapter/file/positional.h"
#include "smb/adapter/file/staging_book.h"
#include "smb/adapter/file/switches.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/staging/pre_stage.h"

namespace pelk::smb::adapter {
namespace {

// The landing promise is withdrawn before new bytes arrive; a full disk is DiskFull.
SmbResult<void> unpromised(Scratch& scratch) {
  if (auto done = scratch.unpromise(); !done) return Err(local_error(done.error()));
  return {};
}

// The times other than the write time that `drops` picks, named and joined for a log line; empty
// when it picks none.
template <typename Drops>
std::string dropped_times(const FileTimes& times, Drops drops) {
  std::vector<std::string> dropped;
  if (drops(times.created)) dropped.emplace_back("creation");
  if (drops(times.accessed)) dropped.emplace_back("access");
  if (drops(times.changed)) dropped.emplace_back("change");
  return fmt::format("{}", fmt::join(dropped, " and "));
}

}  // namespace

SmbTask<uint32_t> File::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!scratch_) co_return Err(SmbError(SmbError::AccessDenied));
  Scratch& s = *scratch_;
  auto held = co_await s.commit_lock.lock();
  if (s.outcome_unknown.load()) co_return Err(unresolved_io(s.name()));
  // From here on a refusal tells the writer these bytes never arrived; a save that holds others
  // of its bytes is then not the file it meant, and is never committed until they do. Before the
  // first change nothing of this save is in the copy, and nothing would be committed.
  auto refuse = [&](SmbError error) {
    if (s.owed.load()) s.refused.lock()->refused(offset, bytes.size(), error, error_text(error));
    return Err(std::move(error));
  };
  if (auto promise = unpromised(s); !promise) co_return refuse(promise.error());
  if (auto filled = co_await ensure_filled(); !filled) co_return refuse(filled.error());
  changed();

  if (auto wrote = pwrite_all(s.file().get(), bytes, offset, s.path()); !wrote) {
    s.stager()->lock()->give_up(fmt::format("a write at byte {} failed part-way: {}", offset, wrote.error().text));
    co_return refuse(local_error(wrote.error()));
  }
  s.refused.lock()->arrived(offset, bytes.size());
  note_write(*s.stager()->lock(), offset, bytes.size());
  flush_behind(bytes.size());
  pre_stage();
  co_return static_cast<uint32_t>(bytes.size());
}

void File::flush_behind(uint64_t count) {
  if (no_early_flush()) return;
  Scratch& s = *scratch_;
  const uint64_t total = s.written_since_flush.fetch_add(count) + count;
  if (total < kEarlyFlushEvery || flush_behind_running_->exchange(true)) return;
  s.written_since_flush.store(0);
  const int copy = ::dup(s.file().get());
  if (copy < 0 || !share_->blocking || !share_->parts.runtime) {
    if (copy >= 0) ::close(copy);
    flush_behind_running_->store(false);
    return;
  }
  // The task has a duplicate of its own and a share of the flag, so the copy may go first.
  share_->blocking->post([copy, running = flush_behind_running_, path = s.path()] {
    (void)platform::full_flush(copy, path);
    running->store(false);
    ::close(copy);
  });
}

void File::pre_stage() {
  const SaveParts& parts = share_->parts;
  if (!parts.runtime) return;
  Scratch& s = *scratch_;
  std::optional<Stager::Range> range = s.stager()->lock()->next_range();
  if (!range) return;
  std::shared_ptr<PreStaging> task = maybe_stage(parts.runtime, s.path(), parts.link, s.stager(), *range);
  *s.pre_staging.lock() = std::move(task);
}

SmbTask<void> File::truncate(uint64_t end_of_file) {
  if (!scratch_) co_return Err(SmbError(SmbError::AccessDenied));
  Scratch& s = *scratch_;
  auto held = co_await s.commit_lock.lock();
  if (s.outcome_unknown.load()) co_return Err(unresolved_io(s.name()));
  PELK_CO_TRY(unpromised(s));
  if (end_of_file > 0) {
    PELK_CO_TRY(co_await ensure_filled());
  } else {
    // The old bytes are not needed, and a save of them still landing is moot.
    s.filled.store(true);
    if (!s.earlier_landing) s.earlier_landing = link().landing(s.file_id.load(std::memory_order_acquire));
    if (s.earlier_landing) s.earlier_landing->stop();
  }
  changed();
  if (::ftruncate(s.file().get(), static_cast<off_t>(end_of_file)) != 0) {
    const IoError e = IoError::last("truncate " + s.path());
    s.stager()->lock()->give_up(fmt::format("a truncate to {} bytes failed: {}", end_of_file, e.text));
    const SmbError error = SmbError::io(e);
    // Its writer was told the file did not take this length: a save of some other length is not
    // the one it meant.
    s.refused.lock()->refused(end_of_file, 0, error, error_text(error));
    co_return Err(error);
  }
  s.refused.lock()->cut(end_of_file);
  note_truncate(*s.stager()->lock(), end_of_file);
  co_return SmbResult<void>{};
}

SmbTask<void> File::set_times(FileTimes times) {
  if (!scratch_) {
    if (item_.is_folder()) co_return co_await set_folder_time(times);
    co_return Err(SmbError(SmbError::AccessDenied));
  }
  Scratch& s = *scratch_;
  const std::string dropped =
      dropped_times(times, [](const std::optional<uint64_t>& t) { return t && names_a_time(*t); });
  if (!dropped.empty()) {
    log_line(fmt::format("pelkos-smb: dropped the {} time(s) on {}: files has a column for the content time only",
                         dropped, s.name()));
  }
  if (!times.written) co_return SmbResult<void>{};
  const std::optional<uint64_t> millis = millis_of_filetime(*times.written);
  if (!millis) co_return SmbResult<void>{};

  if (s.owed.load()) {
    *s.pending_content_time.lock() = *millis;
    co_return SmbResult<void>{};
  }
  uint64_t id = s.file_id.load(std::memory_order_acquire);
  if (id == 0) id = item_.id;
  co_await give_content_time(link(), id, *millis, s.name());
  co_return SmbResult<void>{};
}

SmbTask<void> File::set_folder_time(FileTimes times) {
  // A folder keeps one time, its write time, and shows it as all four of its times. The write time
  // a client sets is kept; another time is dropped, and said, only where it differs from the one
  // the folder will show.
  auto now = co_await current();
  if (!now) co_return std::move(now).failure();
  std::optional<uint64_t> kept;
  if (times.written) kept = millis_of_filetime(*times.written);
  if (kept && *kept == now->mtime) kept.reset();
  const uint64_t shown = kept.value_or(now->mtime);
  const std::string dropped = dropped_times(times, [shown](const std::optional<uint64_t>& t) {
    const std::optional<uint64_t> millis = t ? millis_of_filetime(*t) : std::nullopt;
    return millis && *millis != shown;
  });
  if (!dropped.empty()) {
    log_line(fmt::format("pelkos-smb: dropped the {} time(s) on the folder {}: a folder keeps its write time only",
                         dropped, item_.name));
  }
  if (!kept) co_return SmbResult<void>{};
  PELK_CO_TRY(co_await link().set_mtime(item_.id, *kept));
  // This handle shows the folder as the drive has it from now on, not as it was opened.
  folder_time_set_.store(true);
  co_return SmbResult<void>{};
}

OptionalSmbTask<uint64_t> File::copy_from(uint64_t source) {
  if (!scratch_ || (share_->capabilities & kDaemonClonesOnto) == 0) co_return std::nullopt;
  Scratch& s = *scratch_;
  if (link().landing(source)) {
    log_line(fmt::format("pelkos-smb: declined a server-side copy of item {} onto {}: its save is still landing, so "
                         "the client copies it by reading",
                         source, s.name()));
    co_return std::nullopt;
  }
  if (auto committed = co_await commit(); !committed) co_return SmbResult<uint64_t>(std::move(committed).failure());

  auto held = co_await s.commit_lock.lock();
  auto length = file_length(s.file().get(), s.path());
  if (!length) co_return SmbResult<uint64_t>(Err(SmbError::io(length.error())));
  if (s.owed.load() || !s.filled.load() || *length != 0) {
    log_line(fmt::format("pelkos-smb: refused a server-side copy onto {}: this handle has written to it, so it is not "
                         "an empty copy destination",
                         s.name()));
    co_return SmbResult<uint64_t>(Err(SmbError(SmbError::Sharing)));
  }
  auto version = co_await link().clone_onto(source, s.file_id.load(std::memory_order_acquire),
                                            s.base_version.load(std::memory_order_acquire), s.outcome_unknown);
  if (!version) {
    if (s.outcome_unknown.load()) {
      log_line(fmt::format("pelkos-smb: the outcome of the server-side copy onto {} is UNKNOWN ({}); this handle "
                           "accepts no more writes",
                           s.name(), error_text(version.error())));
    }
    co_return SmbResult<uint64_t>(std::move(version).failure());
  }
  s.outcome_unknown.store(false);
  s.stager()->lock()->usable = false;
  s.base_version.store(*version, std::memory_order_release);
  // The drive holds the copied content now; the next write fetches it.
  s.filled.store(false);
  co_return SmbResult<uint64_t>(uint64_t{0});
}

}  // namespace pelk::smb::adapter
