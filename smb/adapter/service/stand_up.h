// Standing up one share for serving: its own daemon link (carrying the share's name, so the
// activity board's rows and the link's lines name the share), a first listing of its root, the
// daemon's capability word, the share's scratch folder, its change-journal link, its drive cell,
// its Backend, the resumption of saves an earlier run had not landed, and the share definition the
// server core takes (the user "bench" read-write, not public).
//
// A drive whose id, or the id's last eight characters, is not one safe path component (empty, ".",
// "..", or holding "/" or NUL) is refused before anything is made: its id names its socket and its
// scratch folder. A served drive whose id is not 26 lower-case Crockford characters is said once
// per process: no save intent can name it, so no save of it is ever resumed.
//
// Thread-safety: one stand-up at a time (start-up's thread, or the new-drive task): when the
// daemon socket path is long, reachable_socket moves the process's working directory. The parts
// it answers are thread-safe themselves. Its file work (scratch folder, resumed saves) blocks.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "platform/paths.h"
#include "platform/result.h"
#include "smb/adapter/backend/backend.h"
#include "smb/adapter/board/board.h"
#include "smb/adapter/file/blocking_pool.h"
#include "smb/adapter/icon/volume_icon.h"
#include "smb/adapter/link/daemon.h"
#include "smb/adapter/service/claims.h"
#include "smb/server/runtime/set_once.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/state/share.h"

namespace pelk::smb::adapter {

// Capability bit of the daemon: it keeps a change journal (op 40 answers).
inline constexpr uint64_t kDaemonChangeJournal = 0x20000;

// The single SMB user of the service.
inline constexpr std::string_view kShareUser = "bench";

// What every stand-up of the process shares (copied into each stand-up, which may outlive the
// caller's value while it waits on the daemon).
struct StandUpSetup {
  // The group container (places.group(): drive sockets and volume icons) and the support folder
  // (places.support(): the "name-refusals" file).
  platform::Places places;
  // BOARD when it is set; none in bench mode.
  std::shared_ptr<Board> board;
  // Where the share's landings and its open-file reporter run.
  asio::any_io_executor runtime;
  // The links' clock; the steady clock when none.
  std::shared_ptr<TimerClock> clock;
  // Where blocking file work runs; none runs it where it is asked for.
  std::shared_ptr<BlockingPool> blocking;
  // PELK_VOLUME_ICON and the icon files.
  VolumeIconSetup icon = VolumeIconSetup::from_environment();
};

// A share ready to serve.
struct StoodUp {
  Share share;                                       // name, backend, "bench" read-write
  std::shared_ptr<Daemon> link;                      // the share's own daemon link
  std::string scratch;                               // the share's scratch folder
  std::shared_ptr<SetOnce<std::string>> drive_cell;  // the drive id; empty for the share without a drive
  uint64_t capabilities = 0;                         // op 15's word; 0 when it could not be read
  std::shared_ptr<Daemon> journal;                   // the same link as `link`; none without bit 0x20000
  size_t root_entries = 0;                           // entries in the first listing of the root
  std::shared_ptr<Backend> backend;                  // the backend `share` serves
  size_t resumed = 0;                                // saves of an earlier run handed to their landing
};

// Why a drive cannot be stood up for its id, "its drive id {} is not one safe path component" (the
// id quoted), or none: its id, its last eight characters or its last eight bytes is empty, "." or
// "..", or holds "/" or NUL. Start-up and the new-drive task ask before they plan a share.
std::optional<std::string> drive_id_problem(std::string_view drive_id);

// Stands up the share `share_name` over `drive` (none: the share without a drive, served on the
// service's own daemon socket). `daemon_socket` is the service's daemon socket path: a drive's
// socket is its drive_socket_name in the group container when that path is absolute (made
// reachable, which may move the working directory), else the bare name. `scratch_root` holds the
// share's scratch folder. Lines go to standard error. The failure is one line saying why the share
// cannot be served: a socket path's error text; "its root did not list ({})"; "scratch {} ({})";
// "its drive id {} is not one safe path component" (the id quoted).
asio::awaitable<Result<StoodUp, std::string>> stand_up(std::string share_name, std::optional<DriveRecord> drive,
                                                       std::string daemon_socket, std::string scratch_root,
                                                       StandUpSetup setup);

}  // namespace pelk::smb::adapter
