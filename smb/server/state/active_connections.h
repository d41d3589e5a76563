// ActiveConnections: the server's registry of its connections, each under its number (from 1) and
// held weakly, so the registry never keeps a finished connection alive.
// Thread-safety: any threads; the map's lock is held only for one update or one sweep.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <map>
#include <vector>

#include "smb/server/runtime/locked.h"

namespace pelk::smb {

struct Connection;

class ActiveConnections {
 public:
  // Takes the next number and registers the connection under it.
  uint64_t add(const std::shared_ptr<Connection>& connection);
  void remove(uint64_t number);
  // Drops the entries of connections that are gone and answers the others.
  std::vector<std::shared_ptr<Connection>> live();
  size_t size() const;
  // The oldest live connection that has not logged on and is not already being closed, marked as
  // displaced so no other caller picks it; null when every live connection has logged on.
  std::shared_ptr<Connection> displace_oldest_not_logged_on();

 private:
  // Ordered by number, which is the order of acceptance.
  RwLocked<std::map<uint64_t, std::weak_ptr<Connection>>> by_number_;
  std::atomic<uint64_t> next_{1};
};

}  // namespace pelk::smb
