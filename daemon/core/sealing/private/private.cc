/*
 * Tightens files that group or others can reach, and words the warning about it. narrow and
 * append_log each open a descriptor without following a final link and pass it to narrow_fd, which
 * inspects and changes the file through that descriptor alone. The Widened it returns carries the
 * old mode and the age into widened_line.
 */
#include "daemon/core/sealing/private/private.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

namespace pelk::private_files {
namespace {

std::string octal(unsigned mode) {
  // Nine permission bits print as at most three digits, so 0644 gives "644"; callers add the
  // leading 0.
  char buf[8];
  snprintf(buf, sizeof buf, "%o", mode & 0777u);
  return buf;
}

}  // namespace

std::optional<Widened> narrow_fd(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  // Only group and other bits count: 0644 leaves 044 and goes on, while 0700 leaves nothing and
  // stops here.
  if ((st.st_mode & 077) == 0) return std::nullopt;
  Widened w;
  w.mode = st.st_mode & 0777;
  struct timespec now {};
  // The comparison comes before the cast because a negative difference would wrap to a huge
  // unsigned age.
  if (clock_gettime(CLOCK_REALTIME, &now) == 0 && now.tv_sec >= st.st_mtim.tv_sec) {
    w.age = static_cast<uint64_t>(now.tv_sec - st.st_mtim.tv_sec);
  }
  // Only the owner's own files are changed: a file another account owns stays as it is and is
  // reported, even when this process has the privilege to change it.
  if (st.st_uid == geteuid()) {
    w.narrowed = fchmod(fd, kOwnerOnly) == 0;
  }
  return w;
}

std::optional<Widened> narrow(const std::string& path) {
  // O_NONBLOCK so that a fifo planted at the path does not hang the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  platform::Fd owned(fd);
  return narrow_fd(owned.get());
}

IoResult<AppendLog> append_log(const std::string& path) {
  PELK_ASSIGN(platform::Fd fd,
              platform::open_nofollow(path, O_WRONLY | O_APPEND | O_CREAT, kOwnerOnly));
  AppendLog out;
  // The creation mode has no effect on a file that already exists, so an old log still needs
  // narrowing.
  out.widened = narrow_fd(fd.get());
  out.fd = std::move(fd);
  return out;
}

std::string widened_line(std::string_view path, std::string_view what, const Widened& w) {
  std::string head = std::string(path) + " (" + std::string(what) + ") ";
  if (!w.narrowed) {
    return head + "is mode 0" + octal(w.mode) +
           ", so every account on this Mac can read it, and this process COULD NOT narrow it -- it "
           "does not own the file, or the filesystem carries no modes. It is still exposed; fix it "
           "by hand with chmod 600.";
  }
  std::string stood;
  // Division drops the remainder: 172805 seconds reads as 2 days, and 5400 as 1 hour. Under an
  // hour, or without an age, the clause is left out.
  if (w.age && *w.age >= 86400) {
    stood = " it had stood that way for at least " + std::to_string(*w.age / 86400) + " day(s);";
  } else if (w.age && *w.age >= 3600) {
    stood = " it had stood that way for at least " + std::to_string(*w.age / 3600) + " hour(s);";
  }
  return head + "was mode 0" + octal(w.mode) + ", so every account on this Mac could read it;" +
         stood +
         " narrowed to 0600. Nothing here can un-read what was already read: if this Mac has other "
         "accounts, treat it as disclosed.";
}

}  // namespace pelk::private_files
