// The built pelkos-daemon run as a child over drive folders a test lays out in a home on a tmpfs
// of its own, so the daemon judges its room by that disk and never by how full the machine is:
// a drive opened from a bare key (which its first open seals under the daemon's device secret),
// or a drive whose key envelope carries stanzas sealed to X25519 keys of the test's choosing. The
// folders are left as they are between starts, so a restart shows what the last run wrote. It is
// ready once it answers the capability question (operation 15) on the fleet socket.
//
// Needs root (the tmpfs).
// Thread-safety: one thread lays out, starts and kills; the paths may be read from any thread.
#pragma once

#include <sys/types.h>

#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/paths.h"
#include "platform/result.h"
#include "testing/roomy_dir.h"

namespace pelk::app::account::testing {

class KeyedDaemon {
 public:
  using Key = std::array<uint8_t, 32>;

  explicit KeyedDaemon(std::string daemon_path);
  ~KeyedDaemon();
  KeyedDaemon(const KeyedDaemon&) = delete;
  KeyedDaemon& operator=(const KeyedDaemon&) = delete;

  // A drive folder holding only the bare 32-byte key; the daemon mints its id at the first open.
  std::string addBareDrive(const std::string& folder);
  // A drive folder with an id of its own and a key envelope of one x25519 stanza per recipient
  // (name, public key), in order, all sealing one fresh drive key. Answers the drive id.
  std::string addSealedDrive(const std::string& folder, const std::vector<std::pair<std::string, Key>>& recipients);

  // The one stanza (its head line and body, as the gateway hands it out) of a fresh drive key
  // sealed to the recipient's X25519 key in the envelope of that drive.
  static std::string sealedStanza(const std::string& drive_id, const std::string& recipient, const Key& public_key);
  // A drive id this home has not used: 26 characters of the drive-id alphabet.
  std::string newDriveID();

  // Starts the daemon and waits until it answers; the sentence says why it did not.
  Result<void, std::string> start();
  void kill();
  Result<void, std::string> restart() {
    kill();
    return start();
  }

  // Waits until the daemon serves `count` drives (operation 8), so a test starts from drives that
  // have finished opening; false when that did not come within a minute.
  bool serves(uint32_t count) const;

  std::string root(const std::string& folder) const;
  // The id in a drive folder's id file; empty when it has none yet.
  std::string driveID(const std::string& folder) const;
  const std::string& fleetSocket() const { return fleet_socket_; }
  std::string driveSocket(const std::string& drive_id) const { return places_.drive_socket(drive_id); }
  const std::string& home() const { return home_.path(); }
  // What the daemon wrote to its log file and its standard error so far.
  std::string log() const;

 private:
  std::string daemon_path_;
  pelk::testing::RoomyDir home_{"keyed"};
  platform::Places places_;
  std::string drives_;
  std::string stage_;
  std::string fleet_socket_;
  std::string err_path_;
  pid_t pid_ = -1;
  uint64_t minted_ = 0;
};

}  // namespace pelk::app::account::testing
