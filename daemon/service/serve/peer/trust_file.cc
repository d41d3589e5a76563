/*
 * Turns the text of a trust file into a list of programs, after checking the file it came from.
 * Both readers open first and then examine the open descriptor, so the checks and the read concern
 * the same file. They differ in the owner and modes they demand, and in the folder check that only
 * the person's file gets. Parsing is all or nothing: the first bad line refuses the whole list.
 */
#include "daemon/service/serve/peer/trust_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/crypto.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::peer {

namespace {
const std::set<std::string>& suite_identifiers() {
  static const std::set<std::string> ids{kAppIdentifier, kFinderIdentifier, kProviderIdentifier, kSmbIdentifier,
                                         kDaemonIdentifier};
  return ids;
}

std::string read_all(int fd) {
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    // A signal may interrupt a read before any bytes arrive; it is tried again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  return text;
}
}  // namespace

Result<TrustList, std::string> parse_trust_list(std::string_view text, const std::string& shown) {
  TrustList list;
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    // Counted before the skip, so the number in an error matches what an editor shows.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    platform::Bytes digest;
    // For "pelkos-smb {64 digits} /p" the blanks are at 10 and 75, the digits run from 11 to 74
    // and the path starts at 76. The test for a missing blank comes first, as the lengths are
    // meaningless without it.
    if (b == std::string::npos || !platform::from_hex(line.substr(a + 1, b - a - 1), digest) ||
        digest.size() != 32 || b + 1 >= line.size()) {
      return Err("the trust file " + shown + " has a malformed line " + std::to_string(number));
    }
    TrustedProgram p;
    p.identifier = line.substr(0, a);
    // The match is exact and case-sensitive.
    if (!suite_identifiers().contains(p.identifier)) {
      return Err("the trust file " + shown + " names an identifier outside the suite on line " +
                 std::to_string(number));
    }
    std::copy(digest.begin(), digest.end(), p.sha256.begin());
    // Everything after the second blank is the path, further blanks included.
    p.path = line.substr(b + 1);
    list.push_back(std::move(p));
  }
  return list;
}

Result<TrustList, std::string> read_trust_file(const std::string& path) {
  const std::string shown = platform::quoted(path);
  // O_NOFOLLOW makes the open fail when the last component is a link.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Err("the trust file " + shown + " cannot be read: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Err("the trust file " + shown + " is not a regular file");
  }
  // Reading by others is allowed: 0644 passes, 0664 doesn't.
  if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return Err("the trust file " + shown + " is not owned by root or may be written by others");
  }
  std::string text = read_all(fd);
  ::close(fd);
  return parse_trust_list(text, shown);
}

Result<TrustList, std::string> read_person_trust_file(const std::string& path, uid_t uid) {
  const std::string shown = platform::quoted(path);
  const std::string yours = "owned by uid " + std::to_string(uid);
  // The folder is opened first and the file through it, so neither check can be answered by one
  // thing and the read by another put in its place.
  const std::string folder = platform::folder_of(path);
  int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW);
  if (dir < 0) {
    // Kept at once, since building the sentences below may change errno.
    const int code = errno;
    if (code == ELOOP || code == ENOTDIR) return Err("the folder of the trust file " + shown + " is not a folder");
    return Err("the trust file " + shown + " cannot be read: " + std::strerror(code));
  }
  struct stat st {};
  // The mask takes in the set-id and sticky bits too, so 02700 is refused as well as 0755.
  if (::fstat(dir, &st) != 0 || st.st_uid != uid || (st.st_mode & 07777) != 0700) {
    ::close(dir);
    return Err("the folder of the trust file " + shown + " must be " + yours + " with mode 0700");
  }
  // O_NONBLOCK: a pipe put in the file's place must not hold the daemon's start at its open.
  int fd = ::openat(dir, platform::last_component(path).c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  // Taken before the folder is closed, which could overwrite it.
  const int code = errno;
  ::close(dir);
  if (fd < 0) {
    if (code == ELOOP) return Err("the trust file " + shown + " is a symbolic link");
    return Err("the trust file " + shown + " cannot be read: " + std::strerror(code));
  }
  // A pipe gets through the non-blocking open and is turned away here, before anything is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Err("the trust file " + shown + " is not a regular file");
  }
  // The mode must match exactly, so a stricter 0400 is refused too.
  if (st.st_uid != uid || (st.st_mode & 07777) != 0600) {
    ::close(fd);
    return Err("the trust file " + shown + " must be " + yours + " with mode 0600");
  }
  std::string text = read_all(fd);
  ::close(fd);
  return parse_trust_list(text, shown);
}

}  // namespace pelk::peer
