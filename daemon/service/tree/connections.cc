/*
 * Hands out one of a drive's index connections together with the held lock that guards it, so the
 * caller may use the pointer for as long as it keeps the Asked.
 */
#include "daemon/service/tree/connections.h"

namespace pelk::tree {
namespace {

Asked on(service::Daemon& drive, const std::shared_ptr<index::Index>& further, std::mutex& lock) {
  // Without a connection of its own the request shares the main one and its lock, so a thread
  // already holding main_of must not ask here: std::mutex is not recursive.
  if (!further) return main_of(drive);
  return Asked{std::unique_lock<std::mutex>(lock), further.get()};
}

}  // namespace

Asked main_of(service::Daemon& drive) {
  return Asked{std::unique_lock<std::mutex>(drive.queries_lock), drive.index.get()};
}
Asked reads_of(service::Daemon& drive) { return on(drive, drive.reads, drive.reads_lock); }
Asked walks_of(service::Daemon& drive) { return on(drive, drive.walks, drive.walks_lock); }
Asked here_of(service::Daemon& drive) { return on(drive, drive.here, drive.here_lock); }

}  // namespace pelk::tree
