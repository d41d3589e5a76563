// How a File ends a save: FLUSH, CLOSE and the close of a teardown, and the commit of the scratch
// copy to the drive.
#include <fmt/format.h>

#include <asio/co_spawn.hpp>
#include <asio/strand.hpp>
#include <asio/detached.hpp>

#include "platform/log.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/file/file.h"
#include "smb/adapter/file/positional.h"
#include "smb/adapter/landing/bench_commit_delay.h"
#include "smb/adapter/landing/commit_scratch.h"
#include "smb/adapter/landing/eject_hold.h"
#include "smb/adapter/landing/registry.h"
#include "smb/adapter/landing/start_landing.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/make_safe.h"

namespace pelk::smb::adapter {
namespace {

constexpr std::string_view kVolumeWent = "its volume went with the file still open";

SmbError background_failed() { return SmbError::io(SmbError::IoKind::Other, "background task failed"); }

// A commit refused for a reason that passes by itself: this Mac's disk is full, or the daemon is not
// answering. The client of a CLOSE may drop its answer unread, so a save refused so is not answered
// lost: like a long save it is made safe and landed once it can be, and the person sees it waiting.
bool passes_by_itself(const SmbError& error) {
  if (error.kind() == SmbError::DiskFull) return true;
  return error.kind() == SmbError::Io &&
         (error.io_kind() == SmbError::IoKind::NotFound || error.io_kind() == SmbError::IoKind::ConnectionRefused);
}

// The hold of a CLOSE under an eject's mark, then the one-writer guarantee let go: only once the
// save has been parked or handed to its landing may another writer start.
asio::awaitable<void> hold_then_release(SaveParts parts, std::unique_ptr<Scratch> scratch,
                                        WatchReceiver<uint64_t> subscription, std::optional<OpenMark> mark,
                                        Reservations reservations) {
  // Made first, then awaited: gcc destroys the arguments of a call inside a co_await twice.
  asio::awaitable<void> hold = hold_for_eject(std::move(parts), std::move(scratch), std::move(subscription),
                                              std::move(mark));
  co_await std::move(hold);
  reservations.release();
}

}  // namespace

asio::awaitable<SmbResult<std::optional<uint64_t>>> File::commit() {
  if (!scratch_) co_return std::optional<uint64_t>();
  Scratch& s = *scratch_;
  auto held = co_await s.commit_lock.lock();
  if (s.outcome_unknown.load()) co_return Err(unresolved_io(s.name()));
  // Its writer was told part of it never arrived: committed, it would stand as the file's current
  // version holding whatever the copy had there instead.
  if (auto refusals = s.refused.lock(); refusals->error()) co_return Err(*refusals->error());
  if (!s.owed.load()) co_return std::optional<uint64_t>();

  if (std::shared_ptr<Landing> earlier = std::move(s.earlier_landing)) {
    if (std::optional<uint64_t> landed = co_await earlier->over()) {
      const uint64_t opened_on = s.base_version.exchange(*landed, std::memory_order_acq_rel);
      // A promise standing beside the copy must name the new base too, or a run that ends before
      // this commit is answered resumes the save against the old one.
      if (opened_on != *landed && s.intent_written.load()) {
        auto job = [&s, flush = share_->flush] { return make_safe(s, true, flush); };
        auto rewritten = co_await run_blocking(share_->blocking.get(), std::move(job));
        if (!rewritten || !*rewritten) {
          log_line(fmt::format("pelkos-smb: could NOT record that the save of {} now builds on version {} ({}); a run "
                               "that ends before it lands resumes it against version {} and keeps it beside the file "
                               "as a conflict copy",
                               s.name(), *landed, error_text(rewritten ? rewritten->error() : background_failed()),
                               opened_on));
        }
      }
    }
  }
  if (!s.outcome_unknown.load()) {
    std::shared_ptr<PreStaging> staging = std::move(*s.pre_staging.lock());
    if (staging) co_await staging->ended();
  }
  const StagingClaim claim = s.stager()->lock()->claim();
  if (const auto delay = bench_commit_delay()) {
    TimerClock& clock = link().clock();
    const int64_t now = clock.now();
    co_await wait_until(clock, delay->count() > INT64_MAX - now ? INT64_MAX : now + delay->count());
  }
  auto answer = co_await commit_scratch(link(), s, claim, nullptr, false);
  // Nothing is owed any more (landed, or kept beside the file): listings show the drive's length.
  if (answer && !s.owed.load()) s.dirty()->store(false);
  co_return answer;
}

SmbTask<void> File::flush() {
  if (scratch_) {
    Scratch& s = *scratch_;
    if (s.under_eject_mark()) {
      auto held = co_await s.commit_lock.lock();
      auto sync = [&s, flush = share_->flush] {
        return (flush ? flush : platform::full_flush)(s.file().get(), s.path());
      };
      auto synced = co_await run_blocking(share_->blocking.get(), std::move(sync));
      if (!synced) co_return Err(background_failed());
      if (!*synced) co_return Err(local_error(synced->error()));
      co_return SmbResult<void>{};
    }
    if (s.owed.load() && !s.outcome_unknown.load()) {
      auto length = file_length(s.file().get(), s.path());
      if (length && *length >= link().landing_size_limit()) {
        auto held = co_await s.commit_lock.lock();
        auto job = [&s, flush = share_->flush] { return make_safe(s, false, flush); };
        auto safe = co_await run_blocking(share_->blocking.get(), std::move(job));
        if (!safe) co_return Err(background_failed());
        co_return std::move(*safe);
      }
    }
  }
  auto committed = co_await commit();
  if (!committed) co_return std::move(committed).failure();
  co_return SmbResult<void>{};
}

SmbTask<void> File::on_close() {
  if (scratch_) {
    std::optional<SmbError> refused = scratch_->refused.lock()->error();
    if (refused) co_return close_refused(*refused);
  }
  if (scratch_ && share_->parts.runtime && scratch_->under_eject_mark()) {
    hold_close_for_eject();
    co_return SmbResult<void>{};
  }
  if (scratch_ && share_->parts.runtime && scratch_->owed.load() && !scratch_->outcome_unknown.load()) {
    auto length = file_length(scratch_->file().get(), scratch_->path());
    if (length && *length >= link().landing_size_limit()) co_return co_await close_landed_in_background();
  }
  auto committed = co_await commit();
  if (committed) co_return SmbResult<void>{};
  const SmbError& error = committed.error();
  if (scratch_ && share_->parts.runtime && scratch_->owed.load() && !scratch_->outcome_unknown.load() &&
      passes_by_itself(error)) {
    log_line(fmt::format("pelkos-smb: committing {} on CLOSE failed ({}); the save is NOT lost: it is made safe on "
                         "this Mac and lands by itself once it can",
                         item_.name, error_text(error)));
    const SmbError failed = error;
    co_return co_await close_landed_in_background(&failed);
  }
  if (scratch_ && share_->parts.runtime && scratch_->outcome_unknown.load() && scratch_->owed.load()) {
    // The daemon may have installed the save before it went quiet, so an error here would tell the
    // writer that a save failed which may already be the file's current version, and which lands
    // in any case once the drive is asked again. Made safe on the disk first, it is owed as a long
    // save is, and CLOSE can say it is done; the handle's end hands it to its landing.
    Scratch* s = scratch_.get();
    std::optional<SmbResult<void>> safe;
    {
      auto held = co_await s->commit_lock.lock();
      auto job = [s, flush = share_->flush] { return make_safe(*s, false, flush); };
      safe = co_await run_blocking(share_->blocking.get(), std::move(job));
    }
    if (safe && *safe) {
      log_line(fmt::format("pelkos-smb: committing {} on CLOSE got no answer ({}); the save is NOT lost: it is safe on "
                           "this computer, lands by itself at most once, and CLOSE answers that it is done",
                           item_.name, error_text(error)));
      co_return SmbResult<void>{};
    }
    log_line(fmt::format("pelkos-smb: committing {} on CLOSE got no answer; CLOSE answers the client with this error: "
                         "{}; the save could NOT be made safe on this computer ({}), so whether it lands is UNKNOWN",
                         item_.name, error_text(error), error_text(safe ? safe->error() : background_failed())));
  } else if (scratch_ && scratch_->outcome_unknown.load() && scratch_->owed.load()) {
    log_line(fmt::format("pelkos-smb: committing {} on CLOSE got no answer; CLOSE answers the client with this error: "
                         "{}; the save is NOT lost: its copy is safe on this Mac and lands by itself, at most once",
                         item_.name, error_text(error)));
  } else {
    log_line(fmt::format("pelkos-smb: SAVE LOST: committing {} on CLOSE failed; CLOSE answers the client with this "
                         "error: {}",
                         item_.name, error_text(error)));
  }
  co_return std::move(committed).failure();
}

void File::hold_close_for_eject() {
  log_line(fmt::format("pelkos-smb: the CLOSE of {} came under an eject's mark; it is held until the eject's outcome "
                       "is known",
                       scratch_->name()));
  const SaveParts& parts = share_->parts;
  WatchReceiver<uint64_t> subscription = parts.link->tree_gone().subscribe();
  // On a strand of its own, as a landing is: the hold races the eject's outcome against a timer.
  asio::co_spawn(asio::make_strand(parts.runtime),
                 hold_then_release(parts, std::move(scratch_), std::move(subscription), std::move(mark_),
                                   std::move(reservations_)),
                 asio::detached);
}

SmbTask<void> File::close_landed_in_background(const SmbError* failed) {
  const SaveParts& parts = share_->parts;
  std::unique_ptr<Scratch> copy = std::move(scratch_);
  std::optional<OpenMark> mark = std::move(mark_);
  std::shared_ptr<Landing> landing = register_landing(parts, *copy);
  if (failed && parts.board) parts.board->waits(parts.link->share_name(), copy->file_id.load(), *failed);
  // Another writer may open the file now: its first write starts from this save.
  reservations_.release();

  std::optional<SmbResult<void>> safe;
  {
    auto held = co_await copy->commit_lock.lock();
    Scratch* s = copy.get();
    auto job = [s, flush = share_->flush] { return make_safe(*s, true, flush); };
    safe = co_await run_blocking(share_->blocking.get(), std::move(job));
  }
  if (safe && *safe) {
    spawn_landing_task(parts, std::move(copy), std::move(mark), std::move(landing));
    co_return SmbResult<void>{};
  }
  const SmbError error = safe ? safe->error() : background_failed();
  const std::string name = copy->name();
  const uint64_t id = copy->file_id.load(std::memory_order_acquire);
  // CLOSE answers this save failed, so no promise of it may stand: an intent an earlier FLUSH
  // wrote would have the next start land the copy, with writes made after that FLUSH that no flush
  // covered. Withdrawn, the copy is parked when it goes.
  if (auto withdrawn = copy->unpromise(); !withdrawn) {
    log_line(fmt::format("pelkos-smb: could NOT withdraw the promise a FLUSH made for {} ({}); the next start lands "
                         "it as that FLUSH left it",
                         name, withdrawn.error().text));
  }
  (void)deregister_landing(*parts.link, id, landing);
  // The board showed the save finishing from its registration on; parked, it finishes nothing.
  if (parts.board) parts.board->drop_row(parts.link->share_name(), id);
  landing->finish(LandingOutcome::ended());
  mark.reset();
  copy.reset();
  log_line(fmt::format("pelkos-smb: SAVE NOT SAFE: {} could not be made safe on this Mac at CLOSE; CLOSE answers the "
                       "client with this error: {}",
                       name, error_text(error)));
  co_return Err(error);
}

SmbResult<void> File::close_refused(SmbError refused) {
  std::unique_ptr<Scratch> copy = std::move(scratch_);
  std::string why;
  {
    auto refusals = copy->refused.lock();
    why = refusals->why();
  }
  // Parked even when nothing of it arrived, so that the person is shown what became of the save
  // and a file its open created does not stand on the drive for it; a promise a FLUSH made before
  // the refusal goes, or the next start would land the save.
  copy->owed.store(true);
  if (auto withdrawn = copy->unpromise(); !withdrawn) {
    log_line(fmt::format("pelkos-smb: could NOT withdraw the promise a FLUSH made for {} ({}); the next start lands "
                         "it as that FLUSH left it",
                         copy->name(), withdrawn.error().text));
  }
  log_line(fmt::format("pelkos-smb: {} was NOT saved: a write to it was refused ({}), so its writer was told it "
                       "failed; the file on the drive stays as it was, what did arrive is kept in recovery/, and "
                       "CLOSE answers the client with that error",
                       copy->name(), why));
  copy.reset();
  return Err(std::move(refused));
}

asio::awaitable<void> File::on_close_on_teardown() {
  // The connection went before its CLOSE was answered: its writer never heard that the save was
  // done, so the save is not landed, even one a FLUSH had made safe; its bytes are parked.
  if (scratch_ && scratch_->owed.load() && !scratch_->outcome_unknown.load()) {
    if (auto withdrawn = scratch_->unpromise(); !withdrawn) {
      log_line(fmt::format("pelkos-smb: {} was cut off mid-write ({}), but the promise a FLUSH made for it could NOT "
                           "be withdrawn ({}); it lands as that FLUSH left it",
                           scratch_->name(), kVolumeWent, withdrawn.error().text));
      (void)co_await on_close();
      co_return;
    }
    std::unique_ptr<Scratch> copy = std::move(scratch_);
    log_line(fmt::format("pelkos-smb: {} was cut off mid-write ({}): NOT saved; the file stays its last saved version "
                         "and the cut-off bytes are kept in recovery/",
                         copy->name(), kVolumeWent));
    copy.reset();
    co_return;
  }
  (void)co_await on_close();
}

}  // namespace pelk::smb::adapter
