/*
 * Gives a drive root its id: drive_id reads and checks the `id` file, and when that file is not
 * found it runs fresh_value, encode_drive_id and write_drive_id in turn to make one. A file that
 * cannot be read or holds something else is an error, not a reason to mint, so a drive that
 * already has an id is not quietly given a second one. The state shared between calls is the last
 * minted value and the lock around it.
 */
#include "daemon/service/drives/open/drive_id.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <mutex>

#include "daemon/core/sealing/private/private.h"
#include "daemon/service/serve/log/daemon_log.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::service {
namespace {

constexpr std::string_view kAlphabet = platform::kDriveIdAlphabet;

std::string reason(const IoError& error) { return error.code ? std::strerror(error.code) : error.text; }

int64_t system_millis() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
}

std::mutex g_mint_lock;
unsigned __int128 g_last_minted = 0;

Result<unsigned __int128, std::string> fresh_value(int64_t millis) {
  uint8_t random[10];
  int fd = ::open("/dev/urandom", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return Err("/dev/urandom: " + std::string(std::strerror(errno)));
  size_t got = 0;
  // A read may return fewer than 10 bytes or be interrupted, so it goes on until the buffer is
  // full. End of file sets no errno, hence its own words.
  while (got < sizeof random) {
    ssize_t n = ::read(fd, random + got, sizeof random - got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::string why = n < 0 ? std::strerror(errno) : "end of file";
      ::close(fd);
      return Err("/dev/urandom: " + why);
    }
    got += static_cast<size_t>(n);
  }
  ::close(fd);
  // The mask keeps the time to 48 bits, and the widening comes before the shift because a 64-bit
  // value cannot be shifted by 80.
  unsigned __int128 value = static_cast<unsigned __int128>(static_cast<uint64_t>(millis) & 0xFFFFFFFFFFFFull) << 80;
  for (int i = 0; i < 10; ++i) value |= static_cast<unsigned __int128>(random[i]) << (8 * (9 - i));
  std::lock_guard hold(g_mint_lock);
  // When the clock stands still or steps back, the new value may not exceed the last one; one more
  // than the last keeps the order.
  if (value <= g_last_minted) value = g_last_minted + 1;
  g_last_minted = value;
  return value;
}

}  // namespace

std::string encode_drive_id(unsigned __int128 value) {
  std::string id(kDriveIdLength, '0');
  for (size_t i = 0; i < kDriveIdLength; ++i) {
    // Fills from the right: 33 gives kAlphabet[1] (33 & 31), then kAlphabet[1] again (33 >> 5),
    // and kAlphabet[0] for the rest.
    id[kDriveIdLength - 1 - i] = kAlphabet[static_cast<size_t>(value & 31)];
    value >>= 5;
  }
  return id;
}

Result<std::string, std::string> drive_id(const std::string& root, const MillisClock& now) {
  std::string path = platform::join(root, "id");
  auto text = platform::read_file(path);
  if (text.ok()) {
    // Written 0600; one found open to others is narrowed, as the drive's index files are.
    if (auto widened = private_files::narrow(path)) {
      say(private_files::widened_line(path, "this drive's id", *widened));
    }
    std::string id(platform::trim_white_space(*text));
    if (valid_drive_id(id)) return id;
    return Err(path + " is not a " + std::to_string(kDriveIdLength) + "-character Crockford base32 drive id");
  }
  if (!text.error().is_not_found()) {
    return Err("cannot read this drive's id at " + path + ": " + reason(text.error()));
  }
  PELK_ASSIGN(unsigned __int128 value, fresh_value(now ? now() : system_millis()));
  std::string id = encode_drive_id(value);
  PELK_TRY(write_drive_id(root, id));
  say(root + ": no drive id yet; minted " + id);
  return id;
}

Result<void, std::string> write_drive_id(const std::string& root, const std::string& id) {
  const std::string path = platform::join(root, "id");
  const std::string tmp = platform::join(root, "id.tmp");
  {
    auto fd = platform::open_nofollow(tmp, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (!fd.ok()) return Err(tmp + ": " + reason(fd.error()));
    auto wrote = platform::write_all(fd->get(), id, tmp);
    if (!wrote.ok()) return Err(tmp + ": " + reason(wrote.error()));
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) return Err(path + ": " + std::string(std::strerror(errno)));
  return {};
}

}  // namespace pelk::service
