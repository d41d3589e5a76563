/*
 * Takes a snapshot of a running process and hashes an open file. The observation opens the
 * process's folder once and reads the start time, the executable's path and the executable's file
 * data through it, then reads the start time again; only two equal times give a result. The open
 * executable is handed over with the snapshot, so its digest can be taken from the very file whose
 * identity was recorded.
 */
#include "daemon/service/serve/peer/process_identity.h"

#include <fcntl.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "daemon/service/serve/peer/proc_stat.h"
#include "platform/crypto.h"
#include "platform/spare_descriptor.h"

namespace pelk::peer {

namespace {

std::string sys(const std::string& what) { return what + ": " + std::strerror(errno); }

// The check runs beside the listeners for every connection, so its descriptors come through the
// process's spare: none of them takes the spare's number while a listener sheds through it.
int open_beside(int dir, const char* name, int flags) {
  return platform::SpareDescriptor::process().open_beside([&] { return ::openat(dir, name, flags); });
}

// `code` receives the errno of a failed open or read, 0 otherwise.
Result<uint64_t, std::string> start_time_of(int proc_dir, int32_t pid, int& code) {
  // Cleared first because the caller passes the same variable to both readings.
  code = 0;
  int fd = open_beside(proc_dir, "stat", O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    code = errno;
    return Err(sys("process " + std::to_string(pid) + " has no readable stat"));
  }
  char buf[1024];
  ssize_t n = ::read(fd, buf, sizeof buf - 1);
  // Saved before the close, which may change errno.
  if (n < 0) code = errno;
  ::close(fd);
  if (n < 0) return Err("process " + std::to_string(pid) + " has no readable stat: " + std::strerror(code));
  // An empty read leaves `code` at 0, so the second reading reports it as a failure of its own and
  // not as a process that has gone.
  if (n == 0) return Err("process " + std::to_string(pid) + " has no readable stat");
  auto start = start_time_in_stat(std::string_view(buf, static_cast<size_t>(n)));
  if (!start) return Err("process " + std::to_string(pid) + " has a malformed stat");
  return *start;
}

// The errors /proc gives for a process that has gone (its folder's entries are no more).
bool gone(int code) { return code == ENOENT || code == ESRCH; }

}  // namespace

Result<ObservedProcess, std::string> observe_process(int32_t pid, const std::string& proc_root) {
  const std::string who = "process " + std::to_string(pid);
  int dir = open_beside(AT_FDCWD, (proc_root + "/" + std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Err(sys(who + " cannot be opened in " + proc_root));
  // The folder closes on every return from here. The executable's descriptor is closed by hand on
  // the failing paths instead, since success passes it to the caller.
  auto close_dir = std::unique_ptr<int, void (*)(int*)>(&dir, [](int* d) { ::close(*d); });

  int code = 0;
  auto before = start_time_of(dir, pid, code);
  if (!before) return std::move(before).failure();
  ObservedProcess seen;
  seen.identity.pid = pid;
  seen.identity.start_time = *before;
  char link[4096];
  ssize_t len = ::readlinkat(dir, "exe", link, sizeof link - 1);
  if (len < 0) return Err(sys(who + " shows no executable"));
  // readlinkat writes no terminating NUL, so the length it returned bounds the path.
  seen.exe_path.assign(link, static_cast<size_t>(len));
  int exe = open_beside(dir, "exe", O_RDONLY | O_CLOEXEC);
  if (exe < 0) return Err(sys(who + "'s executable cannot be opened"));
  struct stat st {};
  // Examined through the descriptor, not the path, so these values belong to the file that stays
  // open.
  if (::fstat(exe, &st) != 0) {
    ::close(exe);
    return Err(sys(who + "'s executable cannot be examined"));
  }
  seen.identity.exe_device = st.st_dev;
  seen.identity.exe_inode = st.st_ino;
  seen.identity.exe_size = static_cast<uint64_t>(st.st_size);
  // Seconds and nanoseconds become one number: 5 s and 7 ns give 5,000,000,007.
  seen.identity.exe_changed_ns = int64_t{st.st_ctim.tv_sec} * 1'000'000'000 + st.st_ctim.tv_nsec;

  auto after = start_time_of(dir, pid, code);
  if (!after && !gone(code)) {
    // The process may well live on (this one is out of descriptors, say): what failed is said.
    ::close(exe);
    return std::move(after).failure();
  }
  if (!after || *after != *before) {
    ::close(exe);
    return Err(who + " ended or was replaced while it was checked");
  }
  seen.exe_fd = exe;
  return seen;
}

// Reads by explicit offset, so the result doesn't depend on the descriptor's position and leaves
// it unmoved. A file of 100,000 bytes is taken as 65,536, then 34,464, then a read of 0 that ends
// the loop.
Result<std::array<uint8_t, 32>, std::string> digest_of(int fd) {
  std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  std::unique_ptr<EVP_MD, void (*)(EVP_MD*)> md(EVP_MD_fetch(platform::crypto_context(), "SHA256", nullptr),
                                                EVP_MD_free);
  if (!ctx || !md || EVP_DigestInit_ex(ctx.get(), md.get(), nullptr) != 1) {
    return Err(std::string("SHA-256 is not available"));
  }
  std::array<uint8_t, 65536> buf;
  off_t offset = 0;
  for (;;) {
    ssize_t n = ::pread(fd, buf.data(), buf.size(), offset);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return Err(sys("the executable cannot be read"));
    if (n == 0) break;
    EVP_DigestUpdate(ctx.get(), buf.data(), static_cast<size_t>(n));
    offset += n;
  }
  std::array<uint8_t, 32> out{};
  unsigned int out_len = 0;
  EVP_DigestFinal_ex(ctx.get(), out.data(), &out_len);
  return out;
}

}  // namespace pelk::peer
