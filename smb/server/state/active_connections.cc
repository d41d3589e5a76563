/*
 * Registers connections under rising numbers and finds them again through weak pointers. Sweeping
 * out dead entries is left to live, so size may count connections already gone.
 */
#include "smb/server/state/active_connections.h"

#include "smb/server/state/connection.h"

namespace pelk::smb {

uint64_t ActiveConnections::add(const std::shared_ptr<Connection>& connection) {
  uint64_t number = next_.fetch_add(1, std::memory_order_relaxed);
  by_number_.write()->emplace(number, connection);
  return number;
}

void ActiveConnections::remove(uint64_t number) { by_number_.write()->erase(number); }

std::vector<std::shared_ptr<Connection>> ActiveConnections::live() {
  std::vector<std::shared_ptr<Connection>> out;
  // The write lock is needed because the sweep erases entries.
  auto map = by_number_.write();
  for (auto it = map->begin(); it != map->end();) {
    if (auto c = it->second.lock()) {
      out.push_back(std::move(c));
      ++it;
    } else {
      it = map->erase(it);
    }
  }
  return out;
}

size_t ActiveConnections::size() const { return by_number_.read()->size(); }

std::shared_ptr<Connection> ActiveConnections::displace_oldest_not_logged_on() {
  auto map = by_number_.read();
  for (const auto& [number, weak] : *map) {
    auto c = weak.lock();
    if (!c || c->logged_on.load()) continue;
    bool expected = false;
    // The exchange lets one of several concurrent callers win; the others move on to the next
    // oldest, which is why a read lock is enough.
    if (c->displaced.compare_exchange_strong(expected, true)) return c;
  }
  return nullptr;
}

}  // namespace pelk::smb
