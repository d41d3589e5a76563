/*
 * Serves handles whose content, where they give any, is a block of bytes in memory. A Stream
 * collects writes and truncations in its buffer and marks itself changed; flush and close both run
 * commit, which sends the whole buffer to the daemon while that mark is set. A Renamer refuses
 * data access and deletion and screens the target of a rename. Furniture reads from a fixed block
 * and refuses changes. Stream and Furniture share one helper that clamps reads and one that puts
 * the content's length into the item's status.
 */
#include "smb/adapter/backend/small_handles.h"

#include <algorithm>

#include "platform/log.h"
#include "smb/adapter/backend/names.h"
#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/given_time.h"

namespace pelk::smb::adapter {
namespace {

SmbResult<void> denied() { return Err(SmbError(SmbError::AccessDenied)); }

// Both ends are clamped to the buffer, so a read past the end gives fewer bytes or none, not an
// error. With 10 bytes held, offset 8 and length 5 give start 8 and end min(13, 10) = 10, so 2
// bytes; offset 20 gives 10 and 10, an empty answer. Clamping start before length is added also
// keeps the sum from wrapping on a huge offset.
Bytes range_of(const Bytes& bytes, uint64_t offset, uint32_t length) {
  const uint64_t start = std::min<uint64_t>(offset, bytes.size());
  const uint64_t end = std::min<uint64_t>(start + length, bytes.size());
  return Bytes(bytes.begin() + static_cast<ptrdiff_t>(start), bytes.begin() + static_cast<ptrdiff_t>(end));
}

// The item describes the whole file or folder, so its sizes are replaced by the content's length,
// and is_dir is cleared because the handle reads as a file even when the item is a folder.
DirEntry sized(const Item& item, uint64_t length) {
  DirEntry entry = item.info();
  entry.size = length;
  entry.alloc = length;
  entry.is_dir = false;
  return entry;
}

}  // namespace

// --- Stream ---------------------------------------------------------------------------------------

SmbTask<Bytes> Stream::read(uint64_t offset, uint32_t length) {
  std::lock_guard lock(mu_);
  co_return range_of(buffer_, offset, length);
}

// The offset is held against the cap before it is subtracted from it, so the unsigned difference
// cannot wrap. A write that ends exactly at the cap is accepted.
SmbTask<uint32_t> Stream::write(uint64_t offset, std::span<const uint8_t> bytes) {
  if (!writable_) co_return Err(SmbError(SmbError::AccessDenied));
  // The daemon refuses a stream over its cap only when it is written; refused here at once, the
  // buffer never grows without bound and stays as it was.
  if (offset > kStreamCap || bytes.size() > kStreamCap - offset) co_return Err(SmbError(SmbError::DiskFull));
  {
    std::lock_guard lock(mu_);
    const uint64_t end = offset + bytes.size();
    // A write past the end fills the gap with zeros: with 3 bytes held, 2 bytes at offset 5 make
    // the buffer 7 long, and bytes 3 and 4 are zero.
    if (end > buffer_.size()) buffer_.resize(end, 0);
    std::copy(bytes.begin(), bytes.end(), buffer_.begin() + static_cast<ptrdiff_t>(offset));
  }
  changed_.store(true);
  co_return static_cast<uint32_t>(bytes.size());
}

SmbTask<DirEntry> Stream::stat() {
  std::lock_guard lock(mu_);
  co_return sized(item_, buffer_.size());
}

// Answered as done although nothing is stored: the times stat reports stay those of the item.
SmbTask<void> Stream::set_times(FileTimes) { co_return SmbResult<void>{}; }

SmbTask<void> Stream::truncate(uint64_t end_of_file) {
  if (!writable_) co_return denied();
  if (end_of_file > kStreamCap) co_return Err(SmbError(SmbError::DiskFull));
  {
    std::lock_guard lock(mu_);
    // Works in both directions: a longer length adds zeros, a shorter one cuts the tail.
    buffer_.resize(end_of_file, 0);
  }
  changed_.store(true);
  co_return SmbResult<void>{};
}

SmbTask<std::vector<DirEntry>> Stream::list_dir(std::optional<std::string>) {
  co_return Err(SmbError(SmbError::NotADirectory));
}

SmbTask<std::vector<StreamInfo>> Stream::list_streams() { co_return co_await link_->streams(item_.id); }

SmbTask<void> Stream::commit() {
  if (!changed_.load()) co_return SmbResult<void>{};
  // The lock ends with this block because a coroutine may resume on another thread, and a
  // std::mutex must be unlocked by the thread that locked it. The daemon therefore gets a copy.
  Bytes copy;
  {
    std::lock_guard lock(mu_);
    copy = buffer_;
  }
  auto set = co_await link_->stream_set(item_.id, name_, std::move(copy));
  // After a failure the mark stays set, so the next flush or the close sends the buffer again.
  if (set) changed_.store(false);
  co_return set;
}

// --- Renamer --------------------------------------------------------------------------------------

SmbResult<void> Renamer::refuse(const char* what) const {
  log_line(std::string("pelkos-smb: refused ") + what + " " + item_.name +
           ": this handle was opened while another handle was writing it, and may only rename it");
  return Err(SmbError(SmbError::Sharing));
}

SmbTask<Bytes> Renamer::read(uint64_t, uint32_t) { co_return Err(SmbError(SmbError::AccessDenied)); }
SmbTask<uint32_t> Renamer::write(uint64_t, std::span<const uint8_t>) { co_return Err(SmbError(SmbError::AccessDenied)); }
SmbTask<void> Renamer::flush() { co_return SmbResult<void>{}; }

SmbTask<DirEntry> Renamer::stat() {
  // item_ is const and live_sizes takes a span it can write to, so it works on a copy made for
  // this one answer.
  Item item = item_;
  link_->live_sizes(std::span<Item>(&item, 1));
  co_return item.info();
}

// The file's writer holds its save: the time goes with it, so a client that writes through one
// handle and sets the times through another keeps them.
SmbTask<void> Renamer::set_times(FileTimes times) {
  // Only the written time is used. A request without one, or with one that does not convert to
  // milliseconds, is still answered as done.
  if (!times.written) co_return SmbResult<void>{};
  const std::optional<uint64_t> millis = millis_of_filetime(*times.written);
  if (!millis) co_return SmbResult<void>{};
  co_await give_content_time(*link_, item_.id, *millis, item_.name);
  co_return SmbResult<void>{};
}
SmbTask<void> Renamer::truncate(uint64_t) { co_return denied(); }
SmbTask<std::vector<DirEntry>> Renamer::list_dir(std::optional<std::string>) {
  co_return Err(SmbError(SmbError::NotADirectory));
}
SmbResult<void> Renamer::may_delete() const { return refuse("a delete of"); }

// Only the first component is compared with .Trashes, and something must follow it:
// .Trashes/501/a.txt is refused, docs/.Trashes/a.txt is not. A last component that is a deletion
// name is refused in any folder. An empty target passes here.
SmbResult<void> Renamer::may_rename(const SmbPath& target) const {
  const auto& parts = target.components;
  const bool to_trash = parts.size() >= 2 && parts.front() == ".Trashes";
  if (to_trash || (!parts.empty() && names::is_deletion_name(parts.back())))
    return refuse("a move to the Trash or to a deletion name of");
  return {};
}

SmbTask<void> Renamer::on_close() { co_return SmbResult<void>{}; }

// --- Furniture ------------------------------------------------------------------------------------

SmbTask<Bytes> Furniture::read(uint64_t offset, uint32_t length) { co_return range_of(*content_, offset, length); }
SmbTask<uint32_t> Furniture::write(uint64_t, std::span<const uint8_t>) { co_return Err(SmbError(SmbError::AccessDenied)); }
SmbTask<void> Furniture::flush() { co_return SmbResult<void>{}; }
SmbTask<DirEntry> Furniture::stat() { co_return sized(item_, content_->size()); }
SmbTask<void> Furniture::set_times(FileTimes) { co_return denied(); }
SmbTask<void> Furniture::truncate(uint64_t) { co_return denied(); }
SmbTask<std::vector<DirEntry>> Furniture::list_dir(std::optional<std::string>) {
  co_return Err(SmbError(SmbError::NotADirectory));
}
SmbTask<void> Furniture::on_close() { co_return SmbResult<void>{}; }

}  // namespace pelk::smb::adapter
