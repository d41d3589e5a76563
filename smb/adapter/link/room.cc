// The volume's room figures and their cache. A free-space answer under 1 s old is served as it is;
// one 1 to 29 s old is served at once while one background refresh runs; only an empty or 30 s old
// cache makes the caller wait for the daemon.
#include <atomic>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/this_coro.hpp>
#include <fmt/format.h>

#include "platform/log.h"
#include "smb/adapter/link/daemon.h"

namespace pelk::smb::adapter {
namespace {

constexpr int64_t kSecond = 1'000'000'000;
constexpr int64_t kFreshFor = 1;   // whole seconds
constexpr int64_t kServedFor = 30;

uint64_t be64(const Bytes& b, size_t at) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8; ++i) v = (v << 8) | b[at + i];
  return v;
}

std::atomic<bool> warned{false};

}  // namespace

asio::awaitable<std::optional<Room>> Daemon::free_bytes() {
  std::optional<Room> cached;
  bool refresh = false;
  {
    auto cache = room_.lock();
    if (cache->room) {
      const int64_t age = (clock_->now() - cache->arrived) / kSecond;
      if (age < kFreshFor) co_return cache->room;
      if (age < kServedFor) {
        cached = cache->room;
        if (!cache->refreshing) refresh = cache->refreshing = true;
      }
    }
  }
  if (cached) {
    if (refresh) {
      const auto executor = co_await asio::this_coro::executor;
      asio::co_spawn(executor, refresh_room(shared_from_this()), asio::detached);
    }
    co_return cached;
  }
  auto asked = co_await ask_room();
  if (!asked) co_return std::nullopt;
  co_return *asked;
}

asio::awaitable<void> Daemon::refresh_room(std::shared_ptr<Daemon> self) {
  (void)co_await self->ask_room();
  self->room_.lock()->refreshing = false;
}

asio::awaitable<SmbResult<Room>> Daemon::ask_room() {
  auto reply = co_await call(38, {});
  if (!reply) {
    room_failed(&reply.error());
    co_return std::move(reply).failure();
  }
  if (reply->size() < 16) {
    room_failed(nullptr);
    co_return Err(SmbError(SmbError::Io));
  }
  const Room room{be64(*reply, 0), be64(*reply, 8)};
  auto cache = room_.lock();
  cache->room = room;
  cache->arrived = clock_->now();
  co_return room;
}

void Daemon::room_failed(const SmbError* error) {
  if (warned.exchange(true)) return;
  const std::string why = error ? fmt::format("the daemon refused or did not answer OP_FREE ({})", error->debug())
                                : std::string("the daemon's OP_FREE reply was short");
  log_line(fmt::format("pelkos-smb: {}; this share is reporting a fixed multi-petabyte free-space figure instead of "
                       "the drive's real headroom, and an NLE that asks before a render will be told it has room it "
                       "has not got",
                       why));
}

}  // namespace pelk::smb::adapter
