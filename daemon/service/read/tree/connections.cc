/*
 * Each function waits for a mutex and returns it locked together with the index it guards;
 * destroying the Asked releases it.
 */
#include "daemon/service/read/tree/connections.h"

namespace pelk::tree {
namespace {

Asked on(service::Daemon& drive, service::IndexConnection& further) {
  // Without further connections, two Asked on one thread would lock the same non-recursive mutex
  // twice.
  if (!further.index) return main_of(drive);
  return Asked{std::unique_lock<std::mutex>(further.lock), further.index.get()};
}

}  // namespace

Asked main_of(service::Daemon& drive) {
  return Asked{std::unique_lock<std::mutex>(*drive.index_lock), drive.index.get()};
}
Asked reads_of(service::Daemon& drive) { return on(drive, drive.reads); }
Asked walks_of(service::Daemon& drive) { return on(drive, drive.queries); }
Asked here_of(service::Daemon& drive) { return on(drive, drive.here); }

}  // namespace pelk::tree
