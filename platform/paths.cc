/*
 * Derives the shared paths from a home and a data folder, and prepares the folders that must be
 * private. The path methods only join strings, while make_support and the two claims work on the
 * disk. Both claims keep one order: create when missing, open without following a link, check type
 * and owner, then narrow the mode. The checks and the mode change go through the opened
 * descriptor, so they concern the same folder even if its path is renamed meanwhile.
 */
#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::platform {

Places Places::from_environment() {
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  // An empty variable counts as unset. With neither variable given, home is "/" and the data
  // folder "/.local/share".
  std::string h = home && *home ? home : "/";
  std::string d = data && *data ? data : join(h, ".local/share");
  return Places(h, d);
}

Places Places::for_home(std::string home) {
  // Must be built before home is moved from on the next line.
  std::string d = join(home, ".local/share");
  return Places(std::move(home), std::move(d));
}

// data_ is the folder above pelkDrive: given "/data", support() answers "/data/pelkDrive".
Places::Places(std::string home, std::string data_home) : home_(std::move(home)), data_(std::move(data_home)) {}

std::string Places::support() const { return join(data_, "pelkDrive"); }
std::string Places::drives() const { return join(support(), "drives"); }
std::string Places::daemon_log() const { return join(support(), "daemon.log"); }
std::string Places::adapter_log() const { return join(support(), "adapter.log"); }
std::string Places::group() const { return join(support(), "group"); }
std::string Places::daemon_socket() const { return join(group(), "pelkos.sock"); }
std::string Places::drive_socket(std::string_view drive_id) const { return join(group(), drive_socket_name(drive_id)); }
std::string Places::config() const { return join(group(), "config"); }

std::string drive_socket_name(std::string_view drive_id) {
  // An 18-character id is cut from position 10; an id of eight characters or fewer is used whole,
  // which also keeps the subtraction from wrapping around.
  std::string_view tail = drive_id.size() > 8 ? drive_id.substr(drive_id.size() - 8) : drive_id;
  return "drive-" + std::string(tail) + ".sock";
}

std::string mount_root_under(const std::optional<std::string>& runtime_dir, uid_t uid) {
  // An empty string fails this test as well and falls through to the uid's folder.
  if (runtime_dir && runtime_dir->starts_with('/')) return join(*runtime_dir, "pelk");
  return "/run/user/" + std::to_string(uid) + "/pelk";
}

const std::string& mount_root() {
  // A function-local static, so the lambda runs once even if several threads arrive together.
  static const std::string root = [] {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    return mount_root_under(runtime && *runtime ? std::optional<std::string>(runtime) : std::nullopt, ::getuid());
  }();
  return root;
}

namespace {

// A real folder of our uid, opened through `fd`; else why not.
IoResult<void> own_folder(int fd, const std::string& path, std::string_view role) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return Err(IoError::last("stat " + path));
  if (!S_ISDIR(st.st_mode)) return Err(IoError{ENOTDIR, path + " is not a folder"});
  if (st.st_uid != ::geteuid()) {
    return Err(IoError{EPERM, path + " belongs to another user; refusing to use it as " + std::string(role)});
  }
  return {};
}

}  // namespace

IoResult<std::string> claim_mount_root(const std::string& root) {
  const std::string runtime = folder_of(root);
  const std::string name = last_component(root);
  // Opened without following a link, and the root made and opened relative to that descriptor,
  // so nothing renamed in between can point the mounts somewhere else.
  auto parent = open_nofollow(runtime, O_RDONLY | O_DIRECTORY);
  if (!parent.ok()) {
    // The runtime folder is never created here, only the root inside it, so its absence gets a
    // sentence of its own.
    if (parent.error().code == ENOENT) {
      return Err(IoError{ENOENT, "there is no runtime folder for this session: " + runtime + " does not exist"});
    }
    if (parent.error().code == ELOOP || parent.error().code == ENOTDIR) {
      return Err(IoError{parent.error().code, runtime + " is not a folder"});
    }
    return Err(parent.error());
  }
  // Checked before mkdirat, so nothing is made in a folder that belongs to someone else.
  PELK_TRY(own_folder(parent->get(), runtime, "the session's runtime folder"));
  // EEXIST is no failure: whatever already bears the name is examined through the descriptor
  // opened next.
  if (::mkdirat(parent->get(), name.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + root));
  const int fd = ::openat(parent->get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    // A link or a plain file under this name ends up here, as O_NOFOLLOW and O_DIRECTORY make the
    // open fail.
    if (errno == ELOOP || errno == ENOTDIR) return Err(IoError{errno, root + " is not a folder"});
    return Err(IoError::last("open " + root));
  }
  // Takes the descriptor over at once, so the early returns below don't leak it.
  Fd held(fd);
  PELK_TRY(own_folder(held.get(), root, "the mount root"));
  // The mode given to mkdirat counts only for a folder it made; one found at 0755 is brought to
  // 0700 here.
  PELK_TRY(narrow_mode(held.get(), 0700, root));
  return root;
}

bool is_one_path_component(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

IoResult<std::string> Places::make_support() const {
  PELK_TRY(make_private_folder(support()));
  return support();
}

IoResult<std::string> Places::claim_group() const {
  std::string dir = group();
  // The support folder must exist first, because mkdir makes only the last component.
  PELK_TRY(make_private_folder(support()));
  if (::mkdir(dir.c_str(), 0700) != 0 && errno != EEXIST) return Err(IoError::last("mkdir " + dir));
  PELK_ASSIGN(Fd fd, open_nofollow(dir, O_RDONLY | O_DIRECTORY));
  struct stat st {};
  if (::fstat(fd.get(), &st) != 0) return Err(IoError::last("stat " + dir));
  if (!S_ISDIR(st.st_mode)) return Err(IoError{ENOTDIR, dir + " is not a folder"});
  if (st.st_uid != ::geteuid()) {
    return Err(IoError{EPERM, dir + " belongs to another user; refusing to use it as the group container"});
  }
  PELK_TRY(narrow_mode(fd.get(), 0700, dir));
  return dir;
}

std::optional<std::string> bundle_gateway(const std::string& program) {
  if (program.empty()) return std::nullopt;
  // One step up drops the program's name, the second its folder: "/opt/x/bin/prog" leads to
  // "/opt/x/Resources/gateway-url".
  const std::string bundle = folder_of(folder_of(program));
  auto text = read_file(join(bundle, "Resources/gateway-url"));
  if (!text.ok()) return std::nullopt;
  std::string value(trim_white_space(*text));
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace pelk::platform
