/*
 * Creates, recognises and removes the randomly named folders in which a restore keeps plaintext.
 * Creation and recognition share kStagingPrefix, so a folder left behind can be found by its name
 * alone.
 */
#include "daemon/core/durability/snapshot/staging.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>

#include "daemon/core/durability/snapshot/random_bytes.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::snapshot {

IoResult<std::array<uint8_t, 8>> random() {
  std::array<uint8_t, 8> out{};
  PELK_TRY(random(std::span<uint8_t>(out)));
  return out;
}

IoResult<std::string> make_staging_folder(const std::string& root) {
  PELK_ASSIGN(auto bytes, random());
  std::string path = platform::join(root, std::string(kStagingPrefix) + platform::to_hex(bytes));
  // mkdir fails if the path already exists, so a repeated random name ends as an error and never
  // as a shared folder.
  if (::mkdir(path.c_str(), 0700) != 0) return Err(IoError::last("making " + path));
  // mkdir applies the umask, which can only narrow 0700; nothing to widen.
  return path;
}

bool is_staging_name(std::string_view name) {
  // The bare prefix of 9 characters counts as a match; the hex digits after it are not checked.
  return name.size() >= kStagingPrefix.size() && name.substr(0, kStagingPrefix.size()) == kStagingPrefix;
}

void remove_private_copy(const std::string& path, std::string_view label) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  // The error_code overload reports filesystem errors here instead of throwing them.
  if (ec && ec != std::errc::no_such_file_or_directory)
    log_line("pelkos: could not remove " + std::string(label) + " at " + path + ": " + ec.message() +
             "; it holds plaintext index metadata");
}

}  // namespace pelk::snapshot
