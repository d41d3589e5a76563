/*
 * Writes new content to a temporary and renames it over the target, and recognises such
 * temporaries by name. A failure between creation and rename goes through one helper that deletes
 * the temporary; after the rename the new file stays. Both functions rely on one name form, so
 * they must change together.
 */
#include "smb/adapter/service/private_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/fault_point.h"
#include "platform/files.h"
#include "platform/random.h"

namespace pelk::smb::adapter {
namespace {

constexpr mode_t kFileMode = 0600;
constexpr std::string_view kTemporaryEnd = ".tmp";

}  // namespace

IoResult<void> replace_private_file(const std::string& path, std::string_view bytes) {
  const std::string temp = path + "." + std::to_string(::getpid()) + "." + platform::random_hex(4) +
                           std::string(kTemporaryEnd);
  // The IoError is built before this body runs, so unlink cannot disturb the errno it reports.
  auto fail = [&](IoError e) -> IoResult<void> {
    ::unlink(temp.c_str());
    return Err(std::move(e));
  };
  // A failed open skips fail: under O_EXCL, a file already at that name is not this call's to
  // delete.
  PELK_ASSIGN(platform::Fd fd, platform::open_nofollow(temp, O_WRONLY | O_CREAT | O_EXCL, kFileMode));
  PELK_FAULT_POINT("private_replace.created");
  // The mode given to open passes through the umask; the file is 0600 whatever it says.
  if (::fchmod(fd.get(), kFileMode) != 0) return fail(IoError::last("chmod " + temp));
  if (auto w = platform::write_all(fd.get(), bytes, temp); !w) return fail(std::move(w).error());
  PELK_FAULT_POINT("private_replace.wrote");
  if (auto f = platform::full_flush(fd.get(), temp); !f) return fail(std::move(f).error());
  PELK_FAULT_POINT("private_replace.flushed");
  fd.reset();
  if (::rename(temp.c_str(), path.c_str()) != 0) return fail(IoError::last("rename " + temp + " to " + path));
  PELK_FAULT_POINT("private_replace.renamed");
  if (auto f = platform::flush_folder(platform::folder_of(path)); !f) {
    return Err(IoError{f.error().code, path + " is in place, but its folder could not be flushed (" + f.error().text +
                                           "), so a power cut can still undo it"});
  }
  PELK_FAULT_POINT("private_replace.settled");
  return {};
}

bool is_private_temporary(std::string_view entry, std::string_view target_name) {
  // Something must stand between the dot and the ending: for target "key", "key..tmp" (8 bytes) is
  // refused and "key.1.tmp" (9) passes. Testing the size first also keeps the index in range.
  return entry.size() > target_name.size() + 1 + kTemporaryEnd.size() && entry.starts_with(target_name) &&
         entry[target_name.size()] == '.' && entry.ends_with(kTemporaryEnd);
}

}  // namespace pelk::smb::adapter
