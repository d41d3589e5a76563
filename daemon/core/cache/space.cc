/*
 * Keeps count of the bytes promised on each volume, so that writers running at once do not all
 * rely on the same free space. Space::of gives paths on one device the same Space, and reserve
 * checks the room and adds the promise under one lock. The Reservation it returns takes the
 * promise back when it is destroyed or overwritten. The other queries do the same sums without
 * promising anything.
 */
#include "daemon/core/cache/space.h"

#include <sys/stat.h>
#include <sys/statvfs.h>

#include <map>

#include "platform/log.h"

namespace pelk::cache {

namespace {

std::optional<uint64_t> free_bytes(const std::string& path) {
  struct statvfs sv {};
  if (::statvfs(path.c_str(), &sv) != 0) return std::nullopt;
  // The product is made in 128 bits because two 64-bit factors could overflow, then capped.
  unsigned __int128 bytes = static_cast<unsigned __int128>(sv.f_bavail) * sv.f_frsize;
  // Purgeable space is always 0 here.
  return bytes > UINT64_MAX ? UINT64_MAX : static_cast<uint64_t>(bytes);
}

uint64_t minus(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }
// Stops at the top, since a wrapped sum would make an enormous need look small.
uint64_t plus(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

Reservation::Reservation(Reservation&& o) noexcept : space_(std::move(o.space_)), bytes_(o.bytes_) {
  // The source must hold nothing, or its destructor would give the same bytes back a second time.
  o.bytes_ = 0;
}

Reservation& Reservation::operator=(Reservation&& o) noexcept {
  if (this != &o) {
    // What this one already holds is given back before it is replaced. Without the self check, a
    // self-move would give up its own promise.
    give_back();
    space_ = std::move(o.space_);
    bytes_ = o.bytes_;
    o.bytes_ = 0;
  }
  return *this;
}

Reservation::~Reservation() { give_back(); }

void Reservation::give_back() {
  if (space_ && bytes_ > 0) {
    std::lock_guard<std::mutex> hold(space_->mu_);
    space_->reserved_ = minus(space_->reserved_, bytes_);
  }
  // Let go after the lock's scope ends, as this may be the last reference and would destroy the
  // mutex while held. Cleared members make a second call do nothing.
  space_.reset();
  bytes_ = 0;
}

IoResult<std::shared_ptr<Space>> Space::of(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return Err(IoError::last("stat " + path));
  static std::mutex table_mu;
  // Never deleted, so each Space and its promises last as long as the process.
  static std::map<dev_t, std::shared_ptr<Space>>* table = new std::map<dev_t, std::shared_ptr<Space>>();
  std::lock_guard<std::mutex> hold(table_mu);
  auto& slot = (*table)[st.st_dev];
  if (!slot) slot = std::make_shared<Space>(free_bytes);
  return slot;
}

std::shared_ptr<Space> Space::placeholder() {
  // The probe never gives a figure, so reserve on it admits any amount, and the quiet flag keeps
  // the warning out of the log.
  return std::make_shared<Space>([](const std::string&) { return std::optional<uint64_t>{}; }, true);
}

// Call with mu_ held, as it changes warned_; the warning comes once per Space.
std::optional<uint64_t> Space::probe_locked(const std::string& path) {
  std::optional<uint64_t> free = probe_(path);
  if (!free && !quiet_ && !warned_) {
    warned_ = true;
    log_line("pelkos-core: could not read free space on the volume holding " + path +
             "; saves, cached reads and index snapshots are admitted with no disk floor, so a save is stopped "
             "only when the disk itself runs out (ENOSPC) partway through staging, still before it installs");
  }
  return free;
}

std::optional<uint64_t> Space::free(const std::shared_ptr<Space>& space, const std::string& path) {
  std::lock_guard<std::mutex> hold(space->mu_);
  return space->probe_locked(path);
}

std::pair<bool, uint64_t> Space::headroom(const std::shared_ptr<Space>& space, const std::string& path,
                                          uint64_t floor) {
  std::lock_guard<std::mutex> hold(space->mu_);
  std::optional<uint64_t> free = space->probe_locked(path);
  // The false tells callers the room is unknown, not that it is zero.
  if (!free) return {false, 0};
  // With 100 free, a floor of 20 and 30 reserved, 50 is left.
  return {true, minus(minus(*free, floor), space->reserved_)};
}

std::pair<bool, uint64_t> Space::shortfall(const std::shared_ptr<Space>& space, const std::string& path,
                                           uint64_t needed, uint64_t floor) {
  std::lock_guard<std::mutex> hold(space->mu_);
  std::optional<uint64_t> free = space->probe_locked(path);
  if (!free) return {false, 0};
  // With a floor of 20, 60 needed, 30 reserved and 100 free, 10 is missing.
  return {true, minus(plus(floor, plus(needed, space->reserved_)), *free)};
}

std::optional<Space::Opportunistic> Space::opportunistic_headroom(const std::shared_ptr<Space>& space,
                                                                  const std::string& path, uint64_t floor) {
  std::lock_guard<std::mutex> hold(space->mu_);
  // Purgeable space is 0 here, so the opportunistic reading is the plain one.
  std::optional<uint64_t> free = space->probe_(path);
  if (!free) return std::nullopt;
  return Opportunistic{minus(minus(*free, floor), space->reserved_), *free, space->reserved_};
}

Result<Reservation, CacheError> Space::reserve(const std::shared_ptr<Space>& space, const std::string& path,
                                               uint64_t needed, uint64_t floor) {
  std::lock_guard<std::mutex> hold(space->mu_);
  std::optional<uint64_t> free = space->probe_locked(path);
  if (free) {
    uint64_t headroom = minus(minus(*free, floor), space->reserved_);
    // A need equal to the headroom is admitted. With no reading this check is skipped, but the
    // bytes are still counted below.
    if (headroom < needed) {
      return Err(CacheError(CacheError::DiskFull{needed, *free, space->reserved_, floor, true}));
    }
  }
  space->reserved_ = plus(space->reserved_, needed);
  Reservation r;
  r.space_ = space;
  r.bytes_ = needed;
  // Moving r into the result empties it, so its destructor, which runs while mu_ is still held,
  // does not try to lock it again.
  return r;
}

uint64_t Space::reserved() const {
  std::lock_guard<std::mutex> hold(mu_);
  return reserved_;
}

}  // namespace pelk::cache
