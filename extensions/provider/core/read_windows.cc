/*
 * Plans ranged reads under rising serials and settles each one when its transfer ends. open stores
 * a provisional head for the planned range and puts its serial in the ticket. finish then corrects
 * that head to what was served, or drops it, unless a later open of the same item has replaced it.
 */
#include "extensions/provider/core/read_windows.h"

#include <algorithm>

namespace pelk::provider {
namespace {

// `value` rounded up to a multiple of `unit`, none past signed 64 bits.
std::optional<int64_t> roundUp(int64_t value, int64_t unit) {
  // Both callers pass values of at least 0; 5000 at a unit of 4096 leaves 904 and becomes 8192.
  const int64_t rest = value % unit;
  if (rest == 0) return value;
  int64_t out = 0;
  if (__builtin_add_overflow(value, unit - rest, &out)) return std::nullopt;
  return out;
}

}  // namespace

std::optional<ReadWindows::Ticket> ReadWindows::open(const std::string& item, const app::Bytes& version,
                                                     int64_t offset, int64_t length, int64_t alignment) {
  const int64_t a = std::max<int64_t>(alignment, 1);
  int64_t askedEnd = 0;
  if (offset < 0 || length < 0 || __builtin_add_overflow(offset, length, &askedEnd)) return std::nullopt;
  std::lock_guard<std::mutex> g(lock_);
  int64_t w = kFirstWindow;
  if (auto it = heads_.find(item); it != heads_.end()) {
    const Head& h = it->second;
    if (h.version == version && h.start <= offset && offset <= h.end) {
      w = offset == h.end ? std::min(h.window * 2, kLargestWindow) : h.window;
    }
  }
  // Rounding down keeps the asked bytes inside the range: 500000 at 4096 starts at 499712.
  const int64_t start = offset / a * a;
  auto needed = roundUp(askedEnd - start, a);
  auto planned = roundUp(std::max(w, a), a);
  // Refusals return before heads_ and serial_ are touched, so the item's earlier head stands.
  if (!needed || !planned) return std::nullopt;
  const int64_t served = std::max(*needed, *planned);
  int64_t end = 0;
  if (__builtin_add_overflow(start, served, &end)) return std::nullopt;
  const int64_t serial = ++serial_;
  heads_[item] = Head{version, serial, start, end, std::max(w, a)};
  return Ticket{item, serial, start, served, std::max(w, a)};
}

void ReadWindows::finish(const Ticket& ticket, int64_t served, bool failed) {
  std::lock_guard<std::mutex> g(lock_);
  auto it = heads_.find(ticket.item);
  if (it == heads_.end() || it->second.serial != ticket.serial) return;
  if (failed) {
    heads_.erase(it);
    return;
  }
  it->second.start = ticket.start;
  it->second.end = ticket.start + served;
  it->second.window = ticket.window;
}

std::optional<ReadWindows::Head> ReadWindows::head(const std::string& item) const {
  std::lock_guard<std::mutex> g(lock_);
  auto it = heads_.find(item);
  if (it == heads_.end()) return std::nullopt;
  return it->second;
}

}  // namespace pelk::provider
