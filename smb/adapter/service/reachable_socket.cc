/*
 * Turns a socket path that is too long into a bare file name by changing the working directory. A
 * relative path is first made absolute, then split into folder and name. Both refusals come before
 * chdir, so a refused path leaves the directory where it was.
 */
#include "smb/adapter/service/reachable_socket.h"

#include <unistd.h>

#include <cerrno>
#include <climits>

#include <fmt/format.h>

#include "platform/files.h"
#include "platform/log.h"
#include "platform/unicode.h"

namespace pelk::smb::adapter {
namespace {

IoResult<std::string> working_directory() {
  std::string buffer(PATH_MAX, '\0');
  // ERANGE means the buffer was too small, so it doubles and tries again; other errors end the
  // loop.
  while (::getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return Err(IoError::last("getcwd"));
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(buffer.find('\0'));
  return buffer;
}

// The folder and file name of an absolute path; none when it has no file name (it ends in "..",
// or is the root) or no folder.
bool split(const std::string& full, std::string& parent, std::string& name) {
  std::string path = full;
  // Trailing slashes and "." components name the same file as the path without them.
  for (;;) {
    // The size limits keep the root from shrinking to nothing. "/a/b/./" becomes "/a/b/.", then
    // "/a/b", giving parent "/a" and name "b".
    if (path.size() > 1 && path.back() == '/') {
      path.pop_back();
    } else if (path.size() > 2 && path.ends_with("/.")) {
      path.resize(path.size() - 2);
    } else {
      break;
    }
  }
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return false;
  name = path.substr(slash + 1);
  // A slash at index 0 would leave an empty parent, which chdir cannot enter.
  parent = slash == 0 ? std::string("/") : path.substr(0, slash);
  return !name.empty() && name != "." && name != "..";
}

}  // namespace

IoResult<std::string> reachable_socket(std::string path) {
  // The length tested is that of the path as given, so a short relative path is returned without
  // being joined.
  if (path.size() <= kSunPathHolds) return path;
  std::string full = path;
  if (!path.starts_with('/')) {
    PELK_ASSIGN(std::string cwd, working_directory());
    full = platform::join(cwd, path);
  }
  // This form is for messages only; chdir and the returned name use the original bytes.
  const std::string shown = platform::lossy_utf8(full);
  std::string parent, name;
  if (!split(full, parent, name)) return Err(IoError{EINVAL, shown + " does not name a socket in a directory"});
  if (name.size() > kSunPathHolds) {
    return Err(IoError{ENAMETOOLONG, fmt::format("{} is {} bytes and sun_path holds {}; even its file name does not fit",
                                                 shown, name.size(), kSunPathHolds)});
  }
  if (::chdir(parent.c_str()) != 0) return Err(IoError::last("chdir " + platform::lossy_utf8(parent)));
  log_line(fmt::format(
      "pelkos-smb: {} is {} bytes and sun_path holds {}; working directory moved to {} and the daemon reached as {}",
      shown, full.size(), kSunPathHolds, platform::lossy_utf8(parent), platform::lossy_utf8(name)));
  return name;
}

}  // namespace pelk::smb::adapter
