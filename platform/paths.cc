#include "platform/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/files.h"
#include "platform/text.h"

namespace pelk::platform {

Places Places::from_environment() {
  const char* home = std::getenv("HOME");
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string h = home && *home ? home : "/";
  std::string d = data && *data ? data : join(h, ".local/share");
  return Places(h, d);
}

Places Places::for_home(std::string home) {
  std::string d = join(home, ".local/share");
  return Places(std::move(home), std::move(d));
}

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
  std::string_view tail = drive_id.size() > 8 ? drive_id.substr(drive_id.size() - 8) : drive_id;
  return "drive-" + std::string(tail) + ".sock";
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
  const std::string bundle = folder_of(folder_of(program));
  auto text = read_file(join(bundle, "Resources/gateway-url"));
  if (!text.ok()) return std::nullopt;
  std::string value(trim_white_space(*text));
  if (value.empty()) return std::nullopt;
  return value;
}

}  // namespace pelk::platform
