/*
 * Answers questions about open files from the drive's registry, passing it the current time with
 * each one. Both holder questions go through one locked lookup, while saves are copied out under
 * the lock and reduced to ids after it is released.
 */
#include "daemon/service/read/tree/registry_open_files.h"

#include <mutex>

#include "daemon/service/serve/fleet/drive.h"

namespace pelk::tree {

namespace {

std::vector<service::opens::SessionHold> holders_of(service::Daemon& drive, int64_t id) {
  // A negative id would become a huge unsigned one in the cast below, so it is answered with no
  // holders.
  if (id < 0) return {};
  std::lock_guard held(drive.opens.lock);
  return drive.opens.value.holders(static_cast<uint64_t>(id), service::opens::Clock::now());
}

}  // namespace

uint8_t RegistryOpenFiles::holder_modes(service::Daemon& drive, int64_t id) {
  uint8_t modes = 0;
  for (const service::opens::SessionHold& h : holders_of(drive, id)) modes |= h.hold.mode;
  return modes;
}

bool RegistryOpenFiles::held(service::Daemon& drive, int64_t id) { return !holders_of(drive, id).empty(); }

std::vector<int64_t> RegistryOpenFiles::saving(service::Daemon& drive) {
  std::vector<service::opens::FileHold> files;
  {
    std::lock_guard held(drive.opens.lock);
    files = drive.opens.value.saving(service::opens::Clock::now());
  }
  std::vector<int64_t> ids;
  ids.reserve(files.size());
  for (const service::opens::FileHold& f : files) ids.push_back(static_cast<int64_t>(f.file));
  return ids;
}

}  // namespace pelk::tree
