// A drive's store on a served daemon, for the tests that move it: the drive Photos served by the
// daemon at a given path, with the stores' pieces over its own socket; beside it, on the daemon
// that trusts this program, an ext4 disk "Back" of 256 MB and the two disks the settings list
// (this device's own, "Home", and Back); and a hold that keeps a move off a disk open mid-way.
// Needs root (the daemon's tmpfs home and the disk's loop device).
#pragma once

#include <string>

#include "app/account/testing/keyed_daemon.h"
#include "app/services/settings/live/live_settings_stores.h"
#include "testing/loop_disk.h"
#include "testing/temp_dir.h"

namespace pelk::app::views::testing {

struct ServedStore {
  explicit ServedStore(const char* daemonPath) : daemon(daemonPath) {}
  account::testing::KeyedDaemon daemon;
  std::string id;
  LocalDisks::Listing disks;

  // False when the daemon did not start or does not serve Photos.
  bool start();
  // A drive whose index holds no file has nothing to move, and its move never ends. The empty
  // text, else why the save failed.
  std::string save(const std::string& name, const std::string& content);
  LiveStorePieces pieces();
};

struct StoreBesideADisk {
  StoreBesideADisk(const char* trustingDaemonPath, const char* trustFile);
  pelk::testing::TempDir parent{"stores-disk"};
  pelk::testing::MountedDisk disk;
  ServedStore served;
  DiskChoice home, back;

  // Writes the trust file and starts the daemon; false when either failed.
  bool start();

 private:
  std::string daemon_path_, trust_file_;
};

// A move the daemon cannot end by itself: the disk it empties holds another device's saves, which
// it never carries. That holds the move open without a race, so a test acts on it mid-way. The
// empty text, else why the hold could not be put down.
std::string holdMoveOff(const std::string& diskPath, const std::string& drive);
// The hold taken away again: the move then ends at the mover's next look.
std::string releaseMoveOff(const std::string& diskPath, const std::string& drive);

// The drive's last status, in a line for a failure's message.
std::string toldStatus(const LiveStores& stores, const std::string& drive);

}  // namespace pelk::app::views::testing
