// ServedDaemon: the built pelkos-daemon run as a child over one drive of a temporary home, the way
// the adapter meets it on a Mac: a drive root opened from a bare key, a stage folder of the test's,
// the fleet socket and the drive's own socket (or one socket for both, as bench mode serves it).
// It is ready once it answers the capability question (operation 15) on the fleet socket. A test
// kills it and starts it again when it wants to see a restart. The home is on a roomy tmpfs of its
// own unless the test names a folder or asks for the machine's disk, so the daemon's room is the
// same on every machine.
//
// Thread-safety: start, kill and the destructor from one thread; the paths are fixed at
// construction and may be read from any thread.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"
#include "testing/roomy_dir.h"
#include "testing/temp_dir.h"

namespace pelk::smb::adapter::testing {

class ServedDaemon {
 public:
  struct Options {
    // Serve the fleet and the drive on this one socket (the daemon's --root R --socket S).
    bool one_socket = false;
    // Further NAME=value lines of the daemon's environment (an object store's settings, say).
    std::vector<std::string> environment;
    // The folder the temporary home is made in (a disk of the test's own, say); empty: a roomy
    // tmpfs of the daemon's own, or $TMPDIR when real_disk is set.
    std::string home_parent;
    // The home in $TMPDIR on the machine's disk, for benches that time real storage.
    bool real_disk = false;
  };

  // `daemon_path` is the built pelkos-daemon; nothing runs until start().
  explicit ServedDaemon(std::string daemon_path) : ServedDaemon(std::move(daemon_path), Options{}) {}
  ServedDaemon(std::string daemon_path, Options options);
  ~ServedDaemon();
  ServedDaemon(const ServedDaemon&) = delete;
  ServedDaemon& operator=(const ServedDaemon&) = delete;

  // Starts the daemon and waits until it answers on the fleet socket; the sentence says why it
  // did not. Starting one that runs is refused.
  Result<void, std::string> start();
  // SIGKILL, then reaps it. Nothing when it does not run.
  void kill();
  // kill(), then start().
  Result<void, std::string> restart();
  bool running() const { return pid_ > 0; }
  // The daemon's process id while it runs (for a bench that reads its CPU), -1 otherwise.
  pid_t pid() const { return pid_; }

  // The socket the drive's item operations go to: the drive's own socket, or the one socket.
  const std::string& drive_socket() const { return drive_socket_; }
  const std::string& fleet_socket() const { return fleet_socket_; }
  const std::string& drive_root() const { return root_; }
  const std::string& stage_dir() const { return stage_; }
  const std::string& home() const { return home_.path(); }
  // The drive's id as the daemon minted it at the first start; empty before.
  const std::string& drive_id() const { return drive_id_; }
  // What the daemon wrote to its log file and to standard error so far.
  std::string log() const;

 private:
  std::string daemon_path_;
  Options options_;
  std::unique_ptr<pelk::testing::RoomyDir> room_;  // before home_, which is made on it
  pelk::testing::TempDir home_;
  platform::Places places_;
  std::string drives_;
  std::string root_;
  std::string stage_;
  std::string fleet_socket_;
  std::string drive_socket_;
  std::string drive_id_;
  std::string err_path_;
  pid_t pid_ = -1;
};

}  // namespace pelk::smb::adapter::testing
