/*
 * Lists a copy's programs and their digests in the person's trust file, if no trust file is there
 * yet. write_first_start_trust first runs the checks that end without writing, then has
 * copy_trust_text build the whole text, and only then prepares the folder. The text goes to a
 * temporary beside the target, is flushed, and takes the final name by a rename that refuses to
 * replace.
 */
#include "daemon/service/serve/peer/first_start_trust.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

#include "daemon/service/serve/peer/process_identity.h"
#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::peer {

namespace {

std::optional<std::string> resolved(const std::string& path) {
  char buf[PATH_MAX];
  if (!::realpath(path.c_str(), buf)) return std::nullopt;
  return std::string(buf);
}

bool lies_in(const std::string& path, const std::string& folder) {
  // The added slash keeps "/home/anabel/x" out of "/home/ana"; the root is apart because "/" + "/"
  // would match no resolved path.
  return folder == "/" || path.starts_with(folder + "/");
}

}  // namespace

Result<std::string, std::string> copy_trust_text(const std::string& copy) {
  auto real = resolved(copy);
  if (!real) return Err("the copy " + platform::quoted(copy) + " cannot be found: " + std::strerror(errno));
  std::string text;
  for (const CopyProgram& program : kCopyPrograms) {
    const std::string path = *real + "/bin/" + program.name;
    auto opened = platform::open_nofollow(path, O_RDONLY);
    if (!opened) return Err("the copy's " + std::string(program.name) + " cannot be read: " + opened.error().text);
    auto digest = digest_of(opened->get());
    if (!digest) return std::move(digest).failure();
    text += std::string(program.identifier) + " " + platform::to_hex(*digest) + " " + path + "\n";
  }
  return text;
}

Result<FirstStartTrust, std::string> write_first_start_trust(const std::string& copy, const std::string& home,
                                                             const TrustPlaces& places) {
  if (places.administrator.empty() || places.person.empty()) return FirstStartTrust::NoneNamed;
  if (administrator_trust_present(places.administrator)) return FirstStartTrust::AdministratorsThere;
  struct stat st {};
  // lstat does not follow a link, so a dangling one counts as there; so does a path that cannot be
  // looked at, since only ENOENT proves it absent.
  if (::lstat(places.person.c_str(), &st) == 0 || errno != ENOENT) return FirstStartTrust::PersonsThere;
  auto real_copy = resolved(copy);
  auto real_home = resolved(home);
  if (!real_copy || !real_home || !lies_in(*real_copy, *real_home)) return FirstStartTrust::NotPersonsCopy;

  // Built before the folder is made, so a missing program leaves nothing behind.
  auto text = copy_trust_text(copy);
  if (!text) return std::move(text).failure();

  const std::string folder = platform::folder_of(places.person);
  const std::string shown = platform::quoted(places.person);
  if (auto made = platform::make_private_folder(folder); !made) {
    return Err("the trust file " + shown + " cannot be written: " + made.error().text);
  }
  auto dir = platform::open_nofollow(folder, O_RDONLY | O_DIRECTORY);
  if (!dir) return Err("the folder of the trust file " + shown + " is not a folder: " + dir.error().text);
  // Owner and mode are read and changed through the open handle, so they concern the very folder
  // that was opened.
  if (::fstat(dir->get(), &st) != 0 || st.st_uid != places.uid) {
    return Err("the folder of the trust file " + shown + " is not owned by uid " + std::to_string(places.uid));
  }
  // A folder others may enter would make the daemon refuse the file written in it.
  if ((st.st_mode & 07777) != 0700 && ::fchmod(dir->get(), 0700) != 0) {
    return Err("the folder of the trust file " + shown + " cannot be made 0700: " + std::strerror(errno));
  }

  // The pid keeps two starts from sharing a temporary, and O_EXCL refuses a leftover of that name.
  const std::string temporary = places.person + "." + std::to_string(::getpid()) + ".new";
  auto file = platform::open_nofollow(temporary, O_WRONLY | O_CREAT | O_EXCL, 0600);
  if (!file) return Err("the trust file " + shown + " cannot be written: " + file.error().text);
  // The flush comes before the rename, so the final name does not appear ahead of its contents.
  auto written = [&]() -> IoResult<void> {
    if (::fchmod(file->get(), 0600) != 0) return Err(IoError::last("chmod " + temporary));
    PELK_TRY(platform::write_all(file->get(), *text, temporary));
    return platform::full_flush(file->get(), temporary);
  }();
  file->reset();
  // Never over a file that appeared meanwhile: that one (an install's) is as good, and newer.
  if (written) written = platform::rename_exclusive(temporary, places.person);
  if (!written) {
    ::unlink(temporary.c_str());
    // Another writer won the race; its file stays and this is no failure.
    if (written.error().code == EEXIST) return FirstStartTrust::PersonsThere;
    return Err("the trust file " + shown + " cannot be written: " + written.error().text);
  }
  (void)platform::flush_folder(folder);
  return FirstStartTrust::Written;
}

}  // namespace pelk::peer
