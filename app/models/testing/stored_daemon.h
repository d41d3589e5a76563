// The built pelkos-daemon over a drive on a tmpfs of its own, its object store a KeepingStore of
// the test's: uploads complete (or wait, when the store holds them), and the daemon judges its room
// by that disk alone, far above every floor unless the test sizes it otherwise. Needs root.
// Thread-safety: prepare and the destructor from the test's thread.
#pragma once

#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app/models/testing/served_save.h"
#include "platform/result.h"
#include "smb/adapter/testing/served_daemon.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"
#include "tools/fault-store/keeping_store.h"

namespace pelk::app::models::testing {

inline constexpr uint64_t kRoomDiskBytes = uint64_t{512} << 30;  // tmpfs takes memory only for what is written

struct StoredDaemon {
  faultstore::KeepingStore store;
  pelk::testing::TempDir room{"stored-room"};
  std::optional<pelk::testing::MountedDisk> disk;
  std::unique_ptr<smb::adapter::testing::ServedDaemon> served;

  // Starts the store, mounts the disk and makes the daemon, which the test then starts.
  Result<void, std::string> prepare(const std::string& daemonPath, uint64_t diskBytes = kRoomDiskBytes) {
    std::string why;
    if (!store.start(&why)) return Err(why);
    disk.emplace(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::tmpfs, room.path(), "room",
                                                   diskBytes));
    served = std::make_unique<smb::adapter::testing::ServedDaemon>(
        daemonPath, smb::adapter::testing::ServedDaemon::Options{
                        false,
                        {"PELKOS_R2_ENDPOINT=" + store.server->endpoint(), "PELKOS_R2_BUCKET=pelk",
                         "PELKOS_R2_ACCESS_KEY_ID=AK", "PELKOS_R2_SECRET_ACCESS_KEY=SK"},
                        disk->path()});
    return {};
  }

  // Saves `content` as `name` in the drive's root through `drive` (a client of the drive's socket),
  // staged under the name; answers the item id, or 0 after warning with why and the daemon's log.
  uint64_t save(const DaemonRequesting& drive, const std::string& name, const std::string& content) const {
    std::string why;
    const uint64_t id = saveThroughDaemon(drive, served->stage_dir() + "/" + name + ".staged", name, content, why);
    if (id == 0) std::fprintf(stderr, "%s\n%s\n", why.c_str(), served->log().c_str());
    return id;
  }
};

}  // namespace pelk::app::models::testing
