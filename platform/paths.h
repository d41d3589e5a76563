// Places: the folders every program of the suite agrees on. One object answers each path; programs
// build it from their environment once at start, tests build it over a temporary home.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

#include "platform/io_error.h"

namespace pelk::platform {

// Where drive volumes are mounted: a folder of the person's own in the session's runtime folder,
// "$XDG_RUNTIME_DIR/pelk", so that no administrator is needed to make what a mount stands on, and
// the mount points go at logout with the mounts. A runtime folder that is not an absolute path is
// no runtime folder; without one the root is "/run/user/<uid>/pelk", under the folder the login
// manager makes for the person's sessions, which claim_mount_root accepts only when it is there
// and the person's own.
std::string mount_root_under(const std::optional<std::string>& runtime_dir, uid_t uid);
// This process's mount root, from XDG_RUNTIME_DIR as the program started with it: read on the
// first call and kept, so programs call it in main before any thread starts.
const std::string& mount_root();
// Makes the mount root ready to hold mount points: its runtime folder must be a real folder (not
// a link) of our uid; the root is made there 0700 when missing, and must then be a real folder of
// our uid too, narrowed to 0700. Answers the root, or an error whose text says what is wrong.
IoResult<std::string> claim_mount_root(const std::string& root);

class Places {
 public:
  // From HOME and XDG_DATA_HOME (read once, here).
  static Places from_environment();
  // Over a given home folder, with no XDG_DATA_HOME: what tests use.
  static Places for_home(std::string home);
  Places(std::string home, std::string data_home);

  const std::string& home() const { return home_; }
  // ${XDG_DATA_HOME:-$HOME/.local/share}/pelkDrive: daemon.log, adapter.log, drives/, smb-shares, ...
  std::string support() const;
  std::string drives() const;
  std::string daemon_log() const;
  std::string adapter_log() const;
  // The application-group container: support()/group. Holds the sockets, config, smb/.
  std::string group() const;
  std::string daemon_socket() const;
  // "drive-" + the last eight characters of the drive id + ".sock".
  std::string drive_socket(std::string_view drive_id) const;
  std::string config() const;

  // Makes the support folder (0700) when missing.
  IoResult<std::string> make_support() const;
  // Claims the group container: creates it 0700 when missing, then succeeds only when it is a real
  // folder (not a link) owned by our uid, narrowing its mode to 0700.
  IoResult<std::string> claim_group() const;

 private:
  std::string home_;
  std::string data_;
};

// The socket name of a drive: "drive-" + the last eight characters of its id + ".sock".
std::string drive_socket_name(std::string_view drive_id);

// Whether a name is one plain path component: joined to a folder it names something directly
// inside it. Not empty, not "." or "..", no "/" (which would leave the folder or go below it) and
// no NUL (where the system would cut the path short).
bool is_one_path_component(std::string_view name);

// The gateway address an install wrote into the bundle of a program: the text of
// "Resources/gateway-url" in the folder above the program's own, trimmed of white space; none when
// the file is missing, unreadable or blank. The daemon and the application read the same file.
std::optional<std::string> bundle_gateway(const std::string& program);

}  // namespace pelk::platform
