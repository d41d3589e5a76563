// What a File answers without changing anything: reads, status, folder listings and named
// streams.
#include <algorithm>
#include <limits>

#include "smb/adapter/file/content_time.h"
#include "smb/adapter/file/file.h"
#include "smb/adapter/file/icon_item.h"
#include "smb/adapter/file/name_pattern.h"
#include "smb/adapter/file/positional.h"
#include "smb/adapter/file/switches.h"

namespace pelk::smb::adapter {
namespace {

constexpr std::string_view kRootInfoStream = "AFP_AfpInfo";
constexpr uint64_t kRootInfoSize = 60;

// How many of `length` bytes at `offset` a file of `size` bytes holds.
uint64_t within(uint64_t size, uint64_t offset, uint64_t length) {
  return offset >= size ? 0 : std::min<uint64_t>(length, size - offset);
}

SmbResult<Bytes> read_local(int fd, uint64_t offset, uint64_t length, const std::string& path) {
  auto size = file_length(fd, path);
  if (!size) return Err(SmbError::io(size.error()));
  Bytes out(within(*size, offset, length));
  if (out.empty()) return out;
  auto got = platform::pread_full(fd, out.data(), out.size(), offset, path);
  if (!got) return Err(SmbError::io(got.error()));
  out.resize(*got);
  return out;
}

}  // namespace

SmbTask<Bytes> File::read(uint64_t offset, uint32_t length) {
  if (item_.is_folder()) co_return Err(SmbError(SmbError::IsDirectory));
  if (scratch_ && scratch_->filled.load()) {
    co_return read_local(scratch_->file().get(), offset, length, scratch_->path());
  }
  if (const platform::Fd* landing = landing_copy()) {
    const int64_t start = link().clock().now();
    auto bytes = read_local(landing->get(), offset, length, "the landing copy of " + item_.name);
    if (bytes) timed(start, offset, bytes->size());
    co_return bytes;
  }
  PELK_CO_TRY(co_await revalidate());

  auto now = co_await current();
  if (!now) co_return std::move(now).failure();
  const uint64_t n = within(now->size, offset, length);
  if (n == 0) co_return Bytes{};
  auto bytes = co_await link().read_at(now->id, offset, n, now->version);
  if (!bytes) co_return std::move(bytes).failure();
  served_by_daemon_.store(true);
  if (!saw_recorded_.exchange(true) && share_->seen) {
    share_->seen->saw(folder_, item_.name, item_.id, item_.version);
  }
  co_return std::move(*bytes);
}

SmbTask<DirEntry> File::stat() {
  auto now = co_await current();
  if (!now) co_return std::move(now).failure();
  const uint64_t drive_size = now->size;
  link().live_sizes(std::span<Item>(&*now, 1));
  if (const platform::Fd* landing = landing_copy()) {
    auto size = file_length(landing->get(), "the landing copy of " + item_.name);
    if (!size) co_return Err(SmbError::io(size.error()));
    now->size = *size;
  } else if (served_by_daemon_.load() && link().landing(now->id)) {
    // This handle reads from the drive, so it reports the drive's length, not the landing one.
    now->size = drive_size;
  }
  DirEntry entry = now->info();
  if (scratch_ && scratch_->filled.load()) {
    auto size = file_length(scratch_->file().get(), scratch_->path());
    if (!size) co_return Err(SmbError::io(size.error()));
    entry.size = *size;
    entry.alloc = *size;
    if (scratch_->content_time_due.exchange(false)) {
      // The drive's time of the save the copy last landed (a failure is ignored).
      auto landed = co_await link().metadata(scratch_->file_id.load(std::memory_order_acquire));
      if (landed) scratch_->content_time.store(landed->mtime);
    }
    if (const uint64_t ms = scratch_->content_time.load(); ms != 0) {
      const uint64_t t = filetime_of_millis(ms);
      entry.created = t;
      entry.accessed = t;
      entry.written = t;
    }
  }
  co_return entry;
}

SmbTask<std::vector<DirEntry>> File::list_dir(std::optional<std::string> pattern) {
  if (!item_.is_folder()) co_return Err(SmbError(SmbError::NotADirectory));
  const bool root = item_.id == 0;
  std::vector<DirEntry> out;

  if (pattern && is_exact_name(*pattern) && (share_->capabilities & kDaemonChild) != 0 && !no_op_child()) {
    if (root && *pattern == kIconName && share_->icon) {
      out.push_back(icon_item(*share_->icon).info());
      co_return out;
    }
    auto child = co_await link().child(item_.id, *pattern);
    if (!child) co_return std::move(child).failure();
    if (*child) {
      link().live_sizes(std::span<Item>(&**child, 1));
      out.push_back((*child)->info());
    }
    co_return out;
  }

  const bool browsed = !pattern || !is_exact_name(*pattern);
  auto listed = co_await link().list_as(item_.id, browsed);
  if (!listed) co_return std::move(listed).failure();
  std::vector<Item> items = std::move(*listed);
  if (root && share_->icon) items.push_back(icon_item(*share_->icon));
  link().live_sizes(items);
  const std::optional<std::string_view> wanted =
      pattern ? std::optional<std::string_view>(*pattern) : std::optional<std::string_view>();
  // "." and ".." lead a listing that asks for them, as clients expect of any folder: some take an
  // empty folder whose first answer is STATUS_NO_MORE_FILES for one that is not there. Both carry
  // the folder's own record; what is above the share is not shown.
  for (const char* dots : {".", ".."}) {
    if (!name_matches(dots, wanted)) continue;
    DirEntry entry = item_.info();
    entry.name = dots;
    out.push_back(std::move(entry));
  }
  for (const Item& item : items) {
    if (name_matches(item.name, wanted)) out.push_back(item.info());
  }
  co_return out;
}

SmbTask<std::vector<StreamInfo>> File::list_streams() {
  if (item_.id == kIconId) co_return std::vector<StreamInfo>{};
  if (item_.id == 0) co_return std::vector<StreamInfo>{StreamInfo{std::string(kRootInfoStream), kRootInfoSize}};
  co_return co_await link().streams(item_.id);
}

}  // namespace pelk::smb::adapter
