#include "smb/adapter/landing/lost_creation.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdint>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "platform/log.h"
#include "smb/adapter/link/errors.h"
#include "smb/adapter/link/local_failure.h"
#include "smb/adapter/scratch/actor_trailer.h"
#include "smb/server/runtime/timer_clock.h"

namespace pelk::smb::adapter {
namespace {

// The delete's flag byte: a file, so whether a folder must be empty does not arise.
constexpr uint8_t kOnlyIfEmpty = 0;
// The trailer's flag that makes the daemon refuse the delete unless the file still holds the base.
constexpr uint8_t kTrailerInsists = 0x4;

// Asked at most this often, waiting 1, 2, 4 ... and at most 60 s between: about half an hour.
constexpr int kAttempts = 36;
constexpr std::chrono::seconds kLongestWait(60);

// Waits `delay` on the link's clock, then doubles it up to the longest wait.
asio::awaitable<void> wait_then_double(Daemon& link, std::chrono::seconds& delay) {
  TimerClock& clock = link.clock();
  const int64_t now = clock.now();
  const int64_t by = std::chrono::duration_cast<std::chrono::nanoseconds>(delay).count();
  co_await wait_until(clock, by > INT64_MAX - now ? INT64_MAX : now + by);
  delay = std::min(delay * 2, kLongestWait);
}

}  // namespace

asio::awaitable<void> take_back_creation(std::shared_ptr<Daemon> link, uint64_t id, uint64_t created_at,
                                         std::string name) {
  Bytes trailer;
  if (auto made = actor_trailer(trailer, SeenVersion{id, created_at}, 0, false); !made) {
    log_line(fmt::format("pelkos-smb: {} stays on the drive empty, though the save that created it never finished: "
                         "its delete could not be asked ({})",
                         name, error_text(made.error())));
    co_return;
  }
  trailer[0] |= kTrailerInsists;
  // The save is often lost for a reason the drive shares (its disk full, its daemon gone): the
  // delete is asked again until the drive can answer it.
  std::chrono::seconds delay(1);
  for (int attempt = 1;; ++attempt) {
    auto deleted = co_await link->delete_item(id, kOnlyIfEmpty, trailer);
    if (deleted) break;
    const SmbError& error = deleted.error();
    if (error.io_detail<Stale>()) {
      log_line(fmt::format("pelkos-smb: {} stays on the drive: the save that created it never finished, but the file "
                           "has been saved into since ({})",
                           name, error_text(error)));
      co_return;
    }
    // Gone already, by another hand.
    if (error.io_detail<NoItem>() || error_text(error).find(": no item ") != std::string::npos) co_return;
    if (attempt == kAttempts) {
      log_line(fmt::format("pelkos-smb: {} stays on the drive empty, though the save that created it never finished: "
                           "its delete was refused {} times, the last ({})",
                           name, kAttempts, error_text(error)));
      co_return;
    }
    co_await wait_then_double(*link, delay);
  }
  log_line(fmt::format("pelkos-smb: took {} off the drive into its Trash: the save that created it never finished, so "
                       "the empty file its open made stood for nothing",
                       name));
}

namespace {

// The content version of a file as its create made it, before anything was saved into it.
constexpr uint64_t kCreatedVersion = 0;

asio::awaitable<void> take_back_creation_by_name(std::shared_ptr<Daemon> link, uint64_t parent, std::string name) {
  std::chrono::seconds delay(1);
  for (int attempt = 1;; ++attempt) {
    auto found = co_await link->child(parent, name);
    if (found) {
      if (!*found || ((*found)->flags & 0x01)) co_return;  // never made, or a folder that is not ours
      co_await take_back_creation(link, (*found)->id, kCreatedVersion, std::move(name));
      co_return;
    }
    if (attempt == kAttempts) {
      log_line(fmt::format("pelkos-smb: {} may stay on the drive empty, though the save that created it never "
                           "finished: it could not be looked up {} times, the last ({})",
                           name, kAttempts, error_text(found.error())));
      co_return;
    }
    co_await wait_then_double(*link, delay);
  }
}

}  // namespace

void spawn_take_back_by_name(const SaveParts& parts, uint64_t parent, std::string name) {
  if (!parts.runtime || !parts.link) return;
  asio::co_spawn(parts.runtime, take_back_creation_by_name(parts.link, parent, std::move(name)), asio::detached);
}

void spawn_take_back(const SaveParts& parts, uint64_t id, uint64_t created_at, std::string name) {
  if (!parts.runtime || !parts.link || id == 0) return;
  asio::co_spawn(parts.runtime, take_back_creation(parts.link, id, created_at, std::move(name)), asio::detached);
}

std::function<void(const Scratch& copy, const std::string& slot, uint64_t size)> on_parked_copy(SaveParts parts) {
  return [parts = std::move(parts)](const Scratch& copy, const std::string& slot, uint64_t size) {
    const uint64_t id = copy.file_id.load();
    if (parts.board) parts.board->kept(parts.link->share_name(), id, copy.name(), size, slot, RowState::Unlanded);
    if (copy.created_at && copy.base_version.load(std::memory_order_acquire) == *copy.created_at)
      spawn_take_back(parts, id, *copy.created_at, copy.name());
  };
}

}  // namespace pelk::smb::adapter
