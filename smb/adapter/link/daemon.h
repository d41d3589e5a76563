// Daemon: the SMB server's client of one daemon unix socket (the fleet socket, or one drive's).
// Every request travels on a fresh connection of its own under a time limit that the daemon's
// progress frames push out; a reply becomes bytes or one of the server's error kinds, and every
// failure is logged once: a refusal as the daemon-refused line, anything else by local_failure
// with a failure id. On the exchange sit the typed operations, which alone know the byte layout of
// the daemon's requests and replies, and the share's registries that the handles, the landing of
// saves and the reporter of open files share: open writers, saves still landing, the room figures'
// cache and the tree-gone counter.
//
// Thread-safety: any threads; any number of exchanges run at once, each on its own connection. The
// registries are behind their own locks, never held across an exchange; where both are taken the
// open-writers map comes before the landings registry.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "platform/files.h"
#include "smb/adapter/link/item.h"
#include "smb/adapter/link/landing.h"
#include "smb/adapter/link/progress.h"
#include "smb/protocol/smb_error.h"
#include "smb/server/backend/records.h"
#include "smb/server/runtime/locked.h"
#include "smb/server/runtime/timer_clock.h"
#include "smb/server/runtime/watch.h"

namespace pelk::smb::adapter {

using Bytes = std::vector<uint8_t>;

// The one open writer of a file: its scratch copy and whether it holds writes not yet saved.
struct OpenWriter {
  std::string scratch_path;
  std::shared_ptr<std::atomic<bool>> dirty;
  // Keeps a content time for the writer's owed save and answers true; false when no save is owed.
  // Called only under the registry's lock, which the writer's copy takes to leave the registry.
  std::function<bool(uint64_t millis)> owe_content_time;
};

// The volume's room as the daemon last gave it (op 38).
struct Room {
  uint64_t capacity = 0;
  uint64_t available = 0;
  bool operator==(const Room&) const = default;
};

// A drive in the daemon's list (op 8).
struct DriveEntry {
  std::string id;
  std::string label;
  bool operator==(const DriveEntry&) const = default;
};

// Op 14, the commit of a staged save.
struct CommitRequest {
  uint64_t file_id = 0;
  uint64_t base_version = 0;      // the content version the writer started from
  std::string staged_path;        // the scratch copy to install
  uint64_t session = 0;           // staging session to reuse; 0 when none started
  bool reuse = false;             // the session's staged prefix may be reused
  bool keep_conflict = false;     // flag bit 0: a stale base may be kept as a conflict copy
  std::string label_and_time;     // this Mac's label and time, for a conflict copy's name
};

class Daemon : public std::enable_shared_from_this<Daemon> {
 public:
  static constexpr std::chrono::nanoseconds kDefaultLimit = std::chrono::seconds(30);
  static constexpr uint64_t kLandingSize = 67'108'864;
  static constexpr size_t kTextLimit = 65'535;
  // How long a request waits for a daemon that is not there (its socket refuses, or is gone)
  // before it fails: the daemon's agent restarts within about 2.5 s (a second's pause, then its
  // start-up up to binding its sockets), and an SMB client gives a request 20 s and more, so an open
  // arriving during a restart is served once the daemon is back instead of failing. Only the connect
  // is tried again: nothing was sent, so nothing can have taken effect.
  static constexpr std::chrono::nanoseconds kRestartWait = std::chrono::seconds(5);
  // How often the connect is tried again while it waits.
  static constexpr std::chrono::nanoseconds kRestartLook = std::chrono::milliseconds(50);

  struct Options {
    std::string socket_path;
    std::string share_name;                  // empty for the fleet client
    std::shared_ptr<TimerClock> clock;       // the steady clock when none
    std::shared_ptr<BoardHook> board;        // none until the board exists
    std::chrono::nanoseconds default_limit = kDefaultLimit;
    // How long a connect waits for a daemon that is not there, within the request's own limit:
    // none unless asked. The shares' links wait kRestartWait; the fleet link does not, as start-up
    // and the drive poll that use it wait between their tries themselves and say why.
    std::chrono::nanoseconds restart_wait{0};
  };

  // The fleet client of a socket path: no share name, no board, the steady clock, no restart wait.
  static std::shared_ptr<Daemon> at(std::string socket_path);
  static std::shared_ptr<Daemon> make(Options options);

  const std::string& socket_path() const { return socket_path_; }
  const std::string& share_name() const { return share_name_; }
  std::chrono::nanoseconds default_limit() const { return default_limit_; }
  std::chrono::nanoseconds restart_wait() const { return restart_wait_; }
  // A closing save at least this long lands in the background (never, under PELK_SMB_NO_LAND).
  uint64_t landing_size_limit() const { return landing_size_limit_; }
  BoardHook* board() const { return board_.get(); }
  TimerClock& clock() const { return *clock_; }

  // --- Exchanges -------------------------------------------------------------------------------
  // Requests that only read (look-ups, listings, metadata, byte ranges, streams, room, drives)
  // reuse a connection an earlier exchange of this link left at a frame's end: the daemon serves
  // any number of frames on a connection, and these may be asked again on a fresh connection when
  // a kept one turns out to be closed before any answer came. Everything that changes the drive
  // travels on a fresh connection of its own, so its outcome is never confused with a kept
  // connection's end. At most kKeptConnections wait between exchanges.
  static constexpr size_t kKeptConnections = 4;
  static bool reuses_connections(uint8_t op);
  // A connection to keep for the next reading exchange (closed when kKeptConnections wait).
  void keep_connection(int fd);
  // A kept connection, or -1 when none waits.
  int kept_connection();
  size_t kept_connections() const;
  ~Daemon();

  // One exchange under the default limit.
  asio::awaitable<SmbResult<Bytes>> call(uint8_t op, Bytes body);
  // With an explicit limit and the caller's reached flag: true once the connection is made, false
  // again when the daemon's answer proves the operation did not take effect. A caller that fails
  // with the flag still true must treat the outcome as unknown (unresolved_io).
  asio::awaitable<SmbResult<Bytes>> call_tracked(uint8_t op, Bytes body, std::chrono::nanoseconds limit,
                                                 std::atomic<bool>& reached);
  // The full form: progress frames (phase 0) raise the record.
  asio::awaitable<SmbResult<Bytes>> call_reporting(uint8_t op, Bytes body, std::chrono::nanoseconds limit,
                                                   std::atomic<bool>& reached, std::shared_ptr<ProgressRecord> progress);

  // --- Typed operations --------------------------------------------------------------------------
  asio::awaitable<SmbResult<Item>> metadata(uint64_t item);
  // The item and its parent id (none when the reply holds no parent).
  asio::awaitable<SmbResult<std::pair<Item, std::optional<uint64_t>>>> placed(uint64_t item);
  asio::awaitable<SmbResult<std::vector<Item>>> list(uint64_t folder);
  asio::awaitable<SmbResult<std::vector<Item>>> list_as(uint64_t folder, bool browsed);
  // Exactly length bytes; version is the content version the handle opened (0 = any).
  asio::awaitable<SmbResult<Bytes>> read_at(uint64_t item, uint64_t offset, uint64_t length, uint64_t version);
  // Never fails: what could be read of the list (nothing when the daemon cannot answer).
  asio::awaitable<std::vector<DriveEntry>> drives();
  asio::awaitable<SmbResult<uint64_t>> create(uint64_t parent, bool folder, std::string_view name);
  // trailer: the actor trailer, already encoded, that ends the request.
  asio::awaitable<SmbResult<void>> delete_item(uint64_t item, uint8_t flag, std::span<const uint8_t> trailer);
  asio::awaitable<SmbResult<void>> rename(uint64_t item, uint64_t new_parent, std::string_view new_name,
                                          std::span<const uint8_t> trailer);
  // The content version of the installed save.
  asio::awaitable<SmbResult<uint64_t>> commit(const CommitRequest& request, std::chrono::nanoseconds limit,
                                              std::atomic<bool>& reached, std::shared_ptr<ProgressRecord> progress);
  asio::awaitable<SmbResult<std::vector<StreamInfo>>> streams(uint64_t item);
  asio::awaitable<SmbResult<Bytes>> stream_get(uint64_t item, std::string_view stream);
  // Sets the stream to bytes, or removes it when none are given.
  asio::awaitable<SmbResult<void>> stream_set(uint64_t item, std::string_view stream, std::optional<Bytes> bytes);
  // The staged end.
  asio::awaitable<SmbResult<uint64_t>> stage(uint64_t session, uint64_t start, uint64_t end, std::string_view staged_path,
                                             bool closing, std::atomic<bool>& reached);
  // Success, Sharing or Offline only: any other failure counts as success.
  asio::awaitable<SmbResult<void>> openable(uint64_t item);
  asio::awaitable<SmbResult<std::optional<Item>>> child(uint64_t folder, std::string_view name);
  asio::awaitable<SmbResult<void>> set_mtime(uint64_t item, uint64_t millis);
  // The raw reply; the journal watch decodes it.
  asio::awaitable<SmbResult<Bytes>> changes(uint64_t epoch, uint64_t sequence, uint32_t wait_ms);
  asio::awaitable<SmbResult<uint64_t>> clone_onto(uint64_t source, uint64_t destination, uint64_t base_version,
                                                  std::atomic<bool>& reached);
  // The volume's room, from the cache while it is fresh; none when the daemon cannot say (the
  // caller answers its fixed figure).
  asio::awaitable<std::optional<Room>> free_bytes();

  // The limit of a staging request: where the session stands (start == end) waits twice the
  // default limit plus 2 s; a range gets the default limit plus 2 s per whole GiB.
  std::chrono::nanoseconds stage_limit(uint64_t start, uint64_t end) const;

  // --- Local look-ups ------------------------------------------------------------------------------
  // The newest save of the file still landing.
  std::shared_ptr<Landing> landing(uint64_t file_id);
  // The newest landing save's scratch copy opened read-only, or none (with a line) when it cannot be.
  std::optional<platform::Fd> landing_file(uint64_t file_id);
  // Corrects listed sizes in place: an open writer with unsaved writes gives its scratch copy's
  // size, and a save still landing the size it lands.
  void live_sizes(std::span<Item> items);
  // Stops every landing of the file and waits for each to end, in order.
  asio::awaitable<void> settle(uint64_t file_id);

  // --- Registries ----------------------------------------------------------------------------------
  Locked<std::map<uint64_t, OpenWriter>>& open_writers() { return open_writers_; }
  Locked<std::map<uint64_t, std::vector<std::shared_ptr<Landing>>>>& landings() { return landings_; }
  // Raised by one whenever an SMB tree connection to the share ends.
  WatchSender<uint64_t>& tree_gone() { return tree_gone_; }

 private:
  struct RoomCache {
    std::optional<Room> room;
    int64_t arrived = 0;  // on the link's clock
    bool refreshing = false;
  };

  explicit Daemon(Options options);
  asio::awaitable<SmbResult<Room>> ask_room();
  // The background refresh; holds the link while it runs.
  static asio::awaitable<void> refresh_room(std::shared_ptr<Daemon> self);
  void room_failed(const SmbError* error);

  const std::string socket_path_;
  const std::string share_name_;
  const std::chrono::nanoseconds default_limit_;
  const std::chrono::nanoseconds restart_wait_;
  const uint64_t landing_size_limit_;
  const std::shared_ptr<TimerClock> clock_;
  const std::shared_ptr<BoardHook> board_;

  Locked<RoomCache> room_;
  Locked<std::map<uint64_t, OpenWriter>> open_writers_;
  Locked<std::map<uint64_t, std::vector<std::shared_ptr<Landing>>>> landings_;
  WatchSender<uint64_t> tree_gone_{0};
  // Connections left at a frame's end by reading exchanges, newest last.
  mutable Locked<std::vector<int>> kept_;
  // Folders whose listing was said to hold names shown under substitutes (once a folder).
  Locked<std::set<uint64_t>> substituted_said_;
};

}  // namespace pelk::smb::adapter
