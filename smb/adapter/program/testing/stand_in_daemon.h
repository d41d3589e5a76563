// StandInDaemon: a scripted daemon for the service's start-up, where the built daemon cannot be
// made to list what a test needs: drives with chosen labels (a NUL, "IPC$", two that clash),
// drives that open while the service runs, a drive whose root does not list yet, or no drive at
// all. It answers the fleet socket of a home's group container (the drive list, op 8; a root
// listing, op 3; the capability word, op 15) and each listed drive's own socket (op 3 and op 15);
// anything else is refused.
//
// Thread-safety: any threads; each socket is served on a thread of its own.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "testing/frame_peer.h"

namespace pelk::smb::adapter::testing {

using pelk::testing::FramePeer;
using pelk::testing::PeerFrame;
using pelk::testing::PeerRequest;

// The daemon enforces only_if_empty and retains what deletes remove; it keeps no change journal.
inline constexpr uint64_t kStandInCapabilities = 0x21;

class StandInDaemon {
 public:
  struct Drive {
    std::string id;
    std::string label;
  };

  explicit StandInDaemon(const platform::Places& places);

  // The list op 8 answers from now on, in this order; each drive gets its socket.
  void list(std::vector<Drive> drives);
  // Whether the drive's root listing succeeds (it does unless told otherwise).
  void root_lists(const std::string& drive_id, bool lists);
  // How many root listings the drive's socket has been asked for.
  size_t root_asks(const std::string& drive_id) const;
  // How many drive lists (op 8) the fleet socket has answered: the new-drive task asks once a tick,
  // so two more answers than at some moment mean a whole tick ran after it.
  size_t list_asks() const;
  // Waits until `ticks` whole new-drive ticks ran from now (false when they did not within the
  // wait's bound).
  bool await_ticks(size_t ticks) const;

 private:
  std::vector<PeerFrame> answer(const std::string& drive_id, const PeerRequest& request);

  platform::Places places_;
  mutable std::mutex mu_;
  std::vector<Drive> drives_;
  std::map<std::string, bool> lists_;
  std::map<std::string, size_t> asks_;
  size_t list_asks_ = 0;
  std::map<std::string, std::unique_ptr<FramePeer>> sockets_;  // "" is the fleet socket
};

}  // namespace pelk::smb::adapter::testing
