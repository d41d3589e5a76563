// A share backend over a served drive, as the backend's tests and benches stand it up: the drive's
// scratch folder in the daemon's stage root, the volume icon's built-in mark, `name-refusals` at a
// file of the caller's, a Left clock of the caller's, and the daemon's own capability word (op 15)
// less the bits a test clears. The link goes to `socket`: the drive's own socket, or a proxy
// before it.
//
// Thread-safety: stand_up_drive_share blocks the calling thread until the capability answer
// arrives on `runtime`; call it from a thread that is not one of the runtime's.
#pragma once

#include <future>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>
#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>

#include "daemon/service/serve/wire/body.h"
#include "platform/paths.h"
#include "platform/result.h"
#include "smb/adapter/backend/backend.h"
#include "smb/adapter/icon/volume_icon.h"
#include "smb/adapter/scratch/private_files.h"
#include "smb/adapter/testing/served_daemon.h"

namespace pelk::smb::adapter::testing {

struct DriveShare {
  std::shared_ptr<Daemon> link;
  std::shared_ptr<const FileShare> share;
  std::shared_ptr<Backend> backend;
};

struct DriveShareSetup {
  std::string socket;          // where the link connects
  std::string share_name;      // the share's name on the server
  std::string support_dir;     // a folder of the caller's for the icon and the refusal record
  std::string refusals_file;   // where `name-refusals` goes
  platform::NanosClock left_clock = platform::monotonic_nanos;
  uint64_t clear = 0;          // capability bits the share acts as if the daemon lacked
};

inline Result<DriveShare, std::string> stand_up_drive_share(const ServedDaemon& daemon, DriveShareSetup setup,
                                                            asio::any_io_executor runtime) {
  const std::string& id = daemon.drive_id();
  const std::string folder = platform::join(daemon.stage_dir(), id.substr(id.size() - 8));
  if (auto made = make_private_folders(folder); !made) return Err("scratch folder: " + made.error().text);
  auto cell = std::make_shared<SetOnce<std::string>>();
  cell->set(id);
  DriveShare out;
  out.link = Daemon::make({setup.socket, setup.share_name, nullptr, nullptr});
  auto share = std::make_shared<FileShare>();
  share->parts = SaveParts{std::make_shared<ScratchPool>(folder, cell), out.link,
                           Opens::make(setup.socket, std::nullopt), nullptr, runtime};
  share->seen = std::make_shared<Seen>();
  VolumeIconSetup icon;
  icon.fixed_file = platform::join(setup.support_dir, "no-icon-here.icns");
  share->icon = load_volume_icon(platform::Places::for_home(setup.support_dir), id, icon);

  std::promise<SmbResult<Bytes>> answer;
  auto ready = answer.get_future();
  asio::co_spawn(
      runtime, [&, link = out.link]() -> asio::awaitable<void> { answer.set_value(co_await link->call(15, {})); },
      asio::detached);
  auto caps = ready.get();
  if (!caps.ok()) return Err(std::string("the daemon did not say its capabilities"));
  wire::Body reply(*caps);
  share->capabilities = reply.u64().value_or(0) & ~setup.clear;
  out.share = share;
  NameRefusalsSetup refusals{id, setup.refusals_file, std::move(setup.left_clock)};
  out.backend = Backend::make(out.share, std::make_shared<NameRefusals>(std::move(refusals)));
  return out;
}

}  // namespace pelk::smb::adapter::testing
