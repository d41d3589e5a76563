#include "daemon/service/serve/peer/trust_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>
#include <sstream>

#include "platform/crypto.h"
#include "platform/text.h"

namespace pelk::peer {

namespace {
const std::set<std::string>& suite_identifiers() {
  static const std::set<std::string> ids{kAppIdentifier, kFinderIdentifier, kProviderIdentifier, kSmbIdentifier,
                                         kDaemonIdentifier};
  return ids;
}
}  // namespace

Result<TrustList, std::string> parse_trust_list(std::string_view text, const std::string& shown) {
  TrustList list;
  std::istringstream lines{std::string(text)};
  std::string line;
  int number = 0;
  while (std::getline(lines, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const size_t a = line.find(' ');
    const size_t b = a == std::string::npos ? a : line.find(' ', a + 1);
    platform::Bytes digest;
    if (b == std::string::npos || !platform::from_hex(line.substr(a + 1, b - a - 1), digest) ||
        digest.size() != 32 || b + 1 >= line.size()) {
      return Err("the trust file " + shown + " has a malformed line " + std::to_string(number));
    }
    TrustedProgram p;
    p.identifier = line.substr(0, a);
    if (!suite_identifiers().contains(p.identifier)) {
      return Err("the trust file " + shown + " names an identifier outside the suite on line " +
                 std::to_string(number));
    }
    std::copy(digest.begin(), digest.end(), p.sha256.begin());
    p.path = line.substr(b + 1);
    list.push_back(std::move(p));
  }
  return list;
}

Result<TrustList, std::string> read_trust_file(const std::string& path) {
  const std::string shown = platform::quoted(path);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return Err("the trust file " + shown + " cannot be read: " + std::strerror(errno));
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return Err("the trust file " + shown + " is not a regular file");
  }
  if (st.st_uid != 0 || (st.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    ::close(fd);
    return Err("the trust file " + shown + " is not owned by root or may be written by others");
  }
  std::string text;
  char buf[4096];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return parse_trust_list(text, shown);
}

}  // namespace pelk::peer
