/*
 * Checks what the round trip is given and turns each refusal into a sentence for the user. The
 * functions share no state, and only the folder check changes the disk; the round trip calls it
 * last, so a bad file or key leaves no new folder behind.
 */
#include "tools/pelkos-dev/roundtrip_inputs.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/random.h"

namespace pelk::dev {

Result<uint64_t, std::string> file_to_commit(const std::string& path) {
  struct stat st {};
  // stat follows links, so a link to a regular file is accepted with its target's size.
  if (::stat(path.c_str(), &st) != 0) return Err(path + " cannot be read: " + std::strerror(errno));
  if (!S_ISREG(st.st_mode)) return Err(path + " is not a regular file");
  return static_cast<uint64_t>(st.st_size);
}

Result<void, std::string> fresh_root(const std::string& root) {
  struct stat st {};
  // lstat does not follow links, so a link to an empty folder is refused as not a folder.
  if (::lstat(root.c_str(), &st) != 0) {
    // Only a missing path may be created; any other error, such as a denied search, is reported.
    if (errno != ENOENT) return Err(root + " cannot be examined: " + std::strerror(errno));
    if (auto made = platform::make_private_folder(root); !made) return Err(made.error().text);
    return {};
  }
  if (!S_ISDIR(st.st_mode)) return Err(root + " is not a folder");
  DIR* folder = ::opendir(root.c_str());
  if (folder == nullptr) return Err(root + " cannot be listed: " + std::strerror(errno));
  bool empty = true;
  while (const dirent* e = ::readdir(folder)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  }
  ::closedir(folder);
  if (!empty) {
    return Err(root + " is not empty; the round trip evicts every block of the drive it opens, so it needs a "
                      "fresh drive root");
  }
  return {};
}

Result<cipher::Key, std::string> drive_key_from(const char* setting, bool* chosen) {
  cipher::Key key{};
  *chosen = setting != nullptr;
  // Only an unset variable gets a random key. One set to an empty string counts as chosen and is
  // refused below.
  if (setting == nullptr) {
    platform::random_bytes(key.data(), key.size());
    return key;
  }
  platform::Bytes bytes;
  if (!platform::from_hex(setting, bytes) || bytes.size() != key.size()) {
    return Err(std::string(kDriveKeySetting) + " must be 64 hex digits (a 32-byte drive key)");
  }
  std::memcpy(key.data(), bytes.data(), key.size());
  return key;
}

}  // namespace pelk::dev
