// The application's places: everything of platform::Places (shared with the daemon) plus the files
// the application alone reads or writes: the SMB server's lists and password, the soft-mount
// records, recent places, icons, the application's configuration folder (defaults.json) and its
// private runtime folder. Environment variables are read once, in fromEnvironment.
// Thread-safety: an immutable value; any thread may read it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"
#include "platform/paths.h"

namespace pelk::desktop {

class AppPlaces {
 public:
  // From HOME, XDG_DATA_HOME, XDG_CONFIG_HOME and XDG_RUNTIME_DIR.
  static AppPlaces fromEnvironment();
  // Over a temporary home: no XDG variables, the runtime folder under `runtime` when given.
  static AppPlaces forHome(std::string home, std::optional<std::string> runtime = std::nullopt);
  AppPlaces(platform::Places shared, std::string config_home, std::optional<std::string> runtime_dir);

  const platform::Places& shared() const { return shared_; }

  // In the support folder.
  std::string stage() const;
  std::string smbShares() const;
  std::string smbClaims() const;
  std::string landings() const;
  std::string nameRefusals() const;

  // In the application-group container.
  std::string smbFolder() const;
  std::string smbPass() const;
  std::string smbServedNames() const;
  // "smb/mounted-soft-" + the last eight characters of the drive id.
  std::string mountedSoftRecord(std::string_view drive_id) const;
  // The record every mount shares: "smb/mounted-soft".
  std::string mountedSoftShared() const;
  std::string recentPlaces() const;
  // The drives' volume icons, "<drive id>.icns", which the SMB server serves as ".VolumeIcon.icns".
  std::string icons() const;

  // The file manager's sidebar rows: ${XDG_CONFIG_HOME:-$HOME/.config}/gtk-3.0/bookmarks.
  std::string gtkBookmarks() const;

  // ${XDG_CONFIG_HOME:-$HOME/.config}/pelkDrive and its defaults.json.
  std::string configFolder() const;
  std::string defaultsFile() const;

  // $XDG_RUNTIME_DIR/pelkDrive; none without XDG_RUNTIME_DIR.
  std::optional<std::string> runtimeFolder() const;
  // Makes the runtime folder 0700 (narrowing a wider one); "XDG_RUNTIME_DIR is not set" without it.
  IoResult<std::string> makeRuntimeFolder() const;
  // Makes the configuration folder 0700 with its parents.
  IoResult<std::string> makeConfigFolder() const;

 private:
  platform::Places shared_;
  std::string config_;
  std::optional<std::string> runtime_;
};

}  // namespace pelk::desktop
