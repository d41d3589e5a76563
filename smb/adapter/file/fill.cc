// Filling a scratch copy with the file's current bytes before its first change: from the copy of
// a save still landing (cloned), else from the drive in pieces, refusing a write that would be
// built on a version the handle never saw.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <cerrno>
#include <filesystem>
#include <memory>

#include "platform/log.h"
#include "smb/adapter/file/adopted_metadata.h"
#include "smb/adapter/file/file.h"
#include "smb/adapter/file/positional.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/clone.h"

namespace pelk::smb::adapter {
namespace {

constexpr int kFillAttempts = 3;

std::string clone_path_of(const std::string& copy_path) {
  return std::filesystem::path(copy_path).replace_extension("clone").string();
}

// Makes the copy's descriptor refer to the file now at its path, opened for reading and writing.
IoResult<void> reopen_onto(const platform::Fd& file, const std::string& path) {
  const int opened = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (opened < 0) return Err(IoError::last("open " + path));
  platform::Fd fresh(opened);
  if (::fchmod(fresh.get(), 0600) != 0) return Err(IoError::last("chmod " + path));
  if (::dup3(fresh.get(), file.get(), O_CLOEXEC) < 0) return Err(IoError::last("dup3 " + path));
  return {};
}

IoResult<void> emptied(const Scratch& scratch) {
  if (::ftruncate(scratch.file().get(), 0) != 0) return Err(IoError::last("truncate " + scratch.path()));
  return {};
}

}  // namespace

asio::awaitable<SmbResult<void>> File::ensure_filled() {
  Scratch& s = *scratch_;
  if (s.filled.load()) co_return SmbResult<void>{};
  if (s.refused_after_kept.load()) co_return Err(SmbError(SmbError::Sharing));
  if (s.seen) {
    if (std::optional<KeptNotice> kept = s.seen->kept_notice(s.parent(), s.name())) {
      s.refused_after_kept.store(true);
      if (!kept->told_before) {
        log_line(fmt::format("pelkos-smb: refusing an in-place write to {}: another Mac's version won against this "
                             "Mac's save of it moments ago, and writing onto the winner would corrupt it; the save "
                             "that was KEPT ({}) does NOT contain this write",
                             s.name(), kept->text));
      }
      co_return Err(SmbError(SmbError::Sharing));
    }
  }

  if (s.earlier_landing) {
    const int64_t start = link().clock().now();
    auto cloned = co_await clone_earlier_landing();
    if (cloned) {
      s.filled.store(true);
      log_line(fmt::format("pelkos-smb: the first write to {} starts from its save still landing, {} in {} ms",
                           s.name(), *cloned, (link().clock().now() - start) / 1'000'000));
      co_return SmbResult<void>{};
    }
    const LandingOutcome outcome = s.earlier_landing->outcome().get_and_mark();
    if (outcome.state == LandingOutcome::StillLanding) {
      log_line(fmt::format("pelkos-smb: refused the first write to {}: its save still landing could not be copied to "
                           "start from ({}), and the drive does not have those bytes yet",
                           s.name(), error_text(cloned.error())));
      co_return std::move(cloned).failure();
    }
    log_line(fmt::format("pelkos-smb: {}'s save finished landing before this handle's first write ({}); staging it "
                         "from the drive instead",
                         s.name(), error_text(cloned.error())));
  }
  co_return co_await fill_from_drive();
}

asio::awaitable<SmbResult<std::string>> File::clone_earlier_landing() {
  Scratch& s = *scratch_;
  const std::string source = s.earlier_landing->scratch_path();
  const std::string clone = clone_path_of(s.path());
  // The asker's token: the job sees it gone when the write that asked has gone away meanwhile.
  auto asker = std::make_shared<char>(0);
  // Named, not a temporary of the co_await: gcc destroys such temporaries twice.
  auto job = [source, clone, waiting = std::weak_ptr<char>(asker)]() -> IoResult<std::string> {
    (void)::unlink(clone.c_str());  // a clone left by an earlier attempt of this copy
    auto method = clone_or_copy(source, clone);
    if (method && waiting.expired()) {
      (void)::unlink(clone.c_str());
      return Err(IoError::other("the write that asked for it went away"));
    }
    return method;
  };
  auto copied = co_await run_blocking(share_->blocking.get(), std::move(job));
  if (!copied) co_return Err(SmbError::io(SmbError::IoKind::Other, "background task failed"));
  if (!*copied) co_return Err(local_error(copied->error()));
  if (::rename(clone.c_str(), s.path().c_str()) != 0) {
    const IoError e = IoError::last("rename " + clone + " to " + s.path());
    (void)::unlink(clone.c_str());
    co_return Err(local_error(e));
  }
  if (auto reopened = reopen_onto(s.file(), s.path()); !reopened) co_return Err(local_error(reopened.error()));
  co_return std::move(**copied);
}

asio::awaitable<SmbResult<void>> File::fill_from_drive() {
  Scratch& s = *scratch_;
  const int fd = s.file().get();
  // A copy that was never filled holds none of the person's bytes; what an earlier, refused fill
  // left in it would otherwise outlast a file that has shrunk since.
  if (auto empty = emptied(s); !empty) co_return Err(SmbError::io(empty.error()));
  // The file as the copy's base has it: the item as opened, unless a server-side copy moved the
  // base on since.
  auto start = co_await current();
  if (!start) co_return std::move(start).failure();
  Item target = std::move(*start);
  for (int attempt = 1; attempt <= kFillAttempts; ++attempt) {
    SmbResult<void> reading{};
    uint64_t offset = 0;
    while (offset < target.size) {
      const uint64_t n = std::min(target.size - offset, kFillPiece);
      auto piece = co_await link().read_at(target.id, offset, n, target.version);
      if (!piece) {
        reading = std::move(piece).failure();
        break;
      }
      if (auto wrote = pwrite_all(fd, *piece, offset, s.path()); !wrote) {
        reading = Err(local_error(wrote.error()));
        break;
      }
      offset += n;
    }

    auto fresh = co_await metadata_with_adoption(link(), target.id);
    if (!fresh) co_return std::move(fresh).failure();
    if (fresh->item.version == target.version) {
      if (!reading) {
        (void)emptied(s);
        co_return reading;
      }
      s.base_version.store(target.version, std::memory_order_release);
      s.filled.store(true);
      if (offset > 0) log_line(fmt::format("pelkos-smb: staged {} bytes of {} for its first write", offset, s.name()));
      co_return SmbResult<void>{};
    }

    const uint64_t adopted = fresh->adopted_at;
    if (adopted <= fresh->item.version && item_.version < adopted) {
      log_line(fmt::format("pelkos-smb: {} was replaced by another Mac's version ({} -> {}) after this handle opened "
                           "it; refusing a write staged on a version it never saw",
                           s.name(), item_.version, fresh->item.version));
      if (auto empty = emptied(s); !empty) co_return Err(SmbError::io(empty.error()));
      co_return Err(SmbError(SmbError::Sharing));
    }
    if (attempt == kFillAttempts) {
      log_line(fmt::format("pelkos-smb: {} kept changing while it was staged for writing; refusing a save built on "
                           "two versions",
                           s.name()));
      (void)emptied(s);
      co_return Err(SmbError(SmbError::Sharing));
    }
    log_line(fmt::format("pelkos-smb: {} changed while staging it; starting again", s.name()));
    if (auto empty = emptied(s); !empty) co_return Err(SmbError::io(empty.error()));
    target = fresh->item;
  }
  co_return Err(SmbError(SmbError::Sharing));
}

}  // namespace pelk::smb::adapter
