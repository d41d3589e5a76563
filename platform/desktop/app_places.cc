/*
 * Turns a few root folders into the application's paths by plain string joins. The roots are
 * settled once, from the environment or from a given home, and the path methods then derive their
 * answers without touching the disk. Only makeRuntimeFolder and makeConfigFolder create anything,
 * so a path handed out by the other methods need not exist yet.
 */
#include "platform/desktop/app_places.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"

namespace pelk::desktop {

using platform::join;

namespace {

// A variable set to the empty string counts as unset, so an empty XDG_CONFIG_HOME falls back to
// ".config" under the home. The value is copied because getenv's storage may change with the
// environment.
std::optional<std::string> env(const char* name) {
  const char* v = std::getenv(name);
  if (!v || !*v) return std::nullopt;
  return std::string(v);
}

// An 18-character id such as "01hzx3q9k7abcdefgh" is cut at 10 and gives "abcdefgh"; "abc" comes
// back whole. The result is a view into the argument, so it must not outlive it.
std::string_view last_eight(std::string_view id) { return id.size() > 8 ? id.substr(id.size() - 8) : id; }

// Each missing folder of path made 0700, parents first.
IoResult<void> make_folders(const std::string& path) {
  // Starts at 1 so that the leading "/" never yields an empty part. For "/a/b" it stops at 2 and 4
  // and makes "/a", then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string part = path.substr(0, at);
    // EEXIST is the usual case for the upper folders, which keep the mode they have; 0700 applies
    // only to folders made here.
    if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + part));
  }
  return {};
}

}  // namespace

AppPlaces AppPlaces::fromEnvironment() {
  platform::Places shared = platform::Places::from_environment();
  // Needs shared.home(), so it must come before shared is moved into the result.
  std::string config = env("XDG_CONFIG_HOME").value_or(join(shared.home(), ".config"));
  return AppPlaces(std::move(shared), std::move(config), env("XDG_RUNTIME_DIR"));
}

AppPlaces AppPlaces::forHome(std::string home, std::optional<std::string> runtime) {
  // Joined first, because the next line moves home away.
  std::string config = join(home, ".config");
  return AppPlaces(platform::Places::for_home(std::move(home)), std::move(config), std::move(runtime));
}

AppPlaces::AppPlaces(platform::Places shared, std::string config_home, std::optional<std::string> runtime_dir)
    : shared_(std::move(shared)), config_(std::move(config_home)), runtime_(std::move(runtime_dir)) {}

std::string AppPlaces::stage() const { return join(shared_.support(), "stage"); }
std::string AppPlaces::smbShares() const { return join(shared_.support(), "smb-shares"); }
std::string AppPlaces::smbClaims() const { return join(shared_.support(), "smb-claims"); }
std::string AppPlaces::landings() const { return join(shared_.support(), "landings"); }
std::string AppPlaces::nameRefusals() const { return join(shared_.support(), "name-refusals"); }

std::string AppPlaces::smbFolder() const { return join(shared_.group(), "smb"); }
std::string AppPlaces::smbPass() const { return join(smbFolder(), "pass"); }
std::string AppPlaces::smbServedNames() const { return join(smbFolder(), "served-names"); }
std::string AppPlaces::mountedSoftRecord(std::string_view drive_id) const {
  return join(smbFolder(), "mounted-soft-" + std::string(last_eight(drive_id)));
}
std::string AppPlaces::mountedSoftShared() const { return join(smbFolder(), "mounted-soft"); }
std::string AppPlaces::recentPlaces() const { return join(shared_.group(), "recent-places.json"); }
std::string AppPlaces::icons() const { return join(shared_.group(), "icons"); }
std::string AppPlaces::gtkBookmarks() const { return join(join(config_, "gtk-3.0"), "bookmarks"); }

std::string AppPlaces::configFolder() const { return join(config_, "pelkDrive"); }
std::string AppPlaces::defaultsFile() const { return join(configFolder(), "defaults.json"); }

std::optional<std::string> AppPlaces::runtimeFolder() const {
  if (!runtime_) return std::nullopt;
  return join(*runtime_, "pelkDrive");
}

IoResult<std::string> AppPlaces::makeRuntimeFolder() const {
  auto dir = runtimeFolder();
  if (!dir) return Err(IoError{ENOENT, "XDG_RUNTIME_DIR is not set"});
  // A folder left by an earlier run is accepted here and examined below.
  if (::mkdir(dir->c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + *dir));
  // Refuses a symbolic link or a plain file at this path. The owner check and the mode change then
  // work on this descriptor, so both concern the very folder that was opened, even if the name is
  // changed meanwhile.
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(*dir, O_RDONLY | O_DIRECTORY));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err(IoError::last("stat " + *dir));
  if (st.st_uid != ::geteuid()) return Err(IoError{EPERM, *dir + " belongs to another user; refusing to use it"});
  // mkdir's mode has no effect on a folder that was already there; one found at 0755 is brought to
  // 0700 here.
  PELK_TRY(platform::narrow_mode(fd.get(), 0700, *dir));
  return *dir;
}

IoResult<std::string> AppPlaces::makeConfigFolder() const {
  PELK_TRY(make_folders(configFolder()));
  return configFolder();
}

}  // namespace pelk::desktop
