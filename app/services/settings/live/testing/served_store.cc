/*
 * Sets up a real daemon serving one drive, optionally beside a loop-mounted disk, and lets a test
 * hold a move open. start must succeed first, because it fills the id that save and pieces use to
 * reach the drive's socket. holdMoveOff and releaseMoveOff then create and remove the same folder
 * on the disk.
 */
#include "app/services/settings/live/testing/served_store.h"

#include <filesystem>

#include "app/account/testing/trust_file.h"
#include "app/models/testing/served_save.h"

namespace pelk::app::views::testing {

namespace {
// Decimal: 256 * MB is 256,000,000, not 268,435,456.
constexpr uint64_t MB = 1'000'000;

// For "/mnt/back" and "photos" this gives "/mnt/back/PELK
// Drive/photos.noindex/spill/another-device".
std::string spillOf(const std::string& diskPath, const std::string& drive) {
  return diskPath + "/PELK Drive/" + drive + ".noindex/spill/another-device";
}
}  // namespace

bool ServedStore::start() {
  daemon.addBareDrive("photos");
  if (!daemon.start().ok() || !daemon.serves(1)) return false;
  id = daemon.driveID("photos");
  return !id.empty();
}

std::string ServedStore::save(const std::string& name, const std::string& content) {
  std::string why;
  DaemonClient drive(daemon.driveSocket(id), 30);
  models::testing::saveThroughDaemon(drive, daemon.home() + "/stage/" + name, name, content, why);
  return why;
}

LiveStorePieces ServedStore::pieces() {
  LiveStorePieces p;
  // The callbacks hold this and read id and disks when called, so later changes to disks are seen,
  // and the ServedStore must stay in place while they are used.
  p.drives = [this] { return std::vector<StoreDrive>{{id, "Photos", daemon.driveSocket(id)}}; };
  p.disks = [this] { return disks; };
  p.homeVolume = [] { return std::string("Home"); };
  return p;
}

// Members are built in declaration order, so parent exists before the disk is made under it, and
// they are destroyed in reverse.
StoreBesideADisk::StoreBesideADisk(const char* trustingDaemonPath, const char* trustFile)
    : disk(pelk::testing::MountedDisk::make(pelk::testing::MountedDisk::Kind::ext4, parent.path(), "Back", 256 * MB)),
      served(trustingDaemonPath),
      daemon_path_(trustingDaemonPath),
      trust_file_(trustFile) {}

bool StoreBesideADisk::start() {
  // The trust file is written before the daemon starts; if writing fails, the daemon is not
  // started.
  if (!account::testing::writeTrustFile(daemon_path_, trust_file_) || !served.start()) return false;
  home = DiskChoice{"Home", 0, true, true, std::nullopt, served.daemon.home()};
  back = DiskChoice{"Back", 200 * MB, false, true, 256 * MB, disk.path()};
  served.disks = LocalDisks::Listing{{home, back}, home, false};
  return true;
}

std::string holdMoveOff(const std::string& diskPath, const std::string& drive) {
  std::error_code failed;
  std::filesystem::create_directories(spillOf(diskPath, drive), failed);
  return failed ? failed.message() : "";
}

std::string releaseMoveOff(const std::string& diskPath, const std::string& drive) {
  std::error_code failed;
  // A folder that is already gone is no error, so releasing twice still answers the empty text.
  std::filesystem::remove_all(spillOf(diskPath, drive), failed);
  return failed ? failed.message() : "";
}

std::string toldStatus(const LiveStores& stores, const std::string& drive) {
  // Looked up first because at() throws for a drive without a status.
  if (!stores.stores().contains(drive)) return "no status";
  const StoreWire::Status& s = stores.stores().at(drive);
  return "moving " + std::to_string(s.moving) + " pause " + std::to_string(int(s.pause)) + " moved " +
         std::to_string(s.moved) + " of " + std::to_string(s.toMove) + " from " + s.from + " to " + s.toPath;
}

}  // namespace pelk::app::views::testing
