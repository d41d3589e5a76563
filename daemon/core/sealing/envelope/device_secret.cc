/*
 * Reads or creates the device secret and uses it to recover the drive key from the envelope.
 * read_local_secret does the checked read; local_secret falls back to writing a new secret when
 * that read finds no file, and open_local combines the read with a parsed envelope.
 */
#include "daemon/core/sealing/envelope/device_secret.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/private/private.h"
#include "platform/files.h"
#include "platform/log.h"

namespace pelk::envelope {
namespace {

// A system error is rebuilt from its errno so that is_not_found() still works on the result;
// local_secret depends on that to tell a missing file from a broken one.
IoError cannot_read(const std::string& path, const IoError& e) {
  if (e.code != 0) return IoError::from_errno("cannot read " + path, e.code);
  return IoError{0, "cannot read " + path + ": " + e.text};
}

}  // namespace

IoResult<Key> read_local_secret(const std::string& drive_root) {
  const std::string path = platform::join(drive_root, kSecretFile);
  auto fd = platform::open_nofollow(path, O_RDONLY);
  if (!fd.ok()) return Err(cannot_read(path, fd.error()));
  // The secret unlocks the drive key: a file others can read is made owner-only before use.
  if (auto widened = private_files::narrow_fd(fd->get())) {
    log_line("pelkos-core: " + private_files::widened_line(path, "device secret", *widened));
  }
  // One byte more than a secret: a longer file fills all 33 bytes and is refused below, instead of
  // passing as its first 32.
  uint8_t buf[33];
  size_t got = 0;
  // A read may return fewer bytes than asked or be interrupted by a signal, so it repeats until
  // the buffer is full or the file ends.
  while (got < sizeof buf) {
    ssize_t n = ::read(fd->get(), buf + got, sizeof buf - got);
    if (n < 0) {
      if (errno == EINTR) continue;
      return Err(IoError::from_errno("cannot read " + path, errno));
    }
    if (n == 0) break;
    got += static_cast<size_t>(n);
  }
  if (got != 32) return Err(IoError::other(path + " is not 32 bytes"));
  Key k;
  std::memcpy(k.data(), buf, 32);
  return k;
}

IoResult<Key> local_secret(const std::string& drive_root) {
  auto existing = read_local_secret(drive_root);
  // Any error other than a missing file is handed back. Replacing a damaged secret would cut off
  // the stanzas sealed to the old one.
  if (existing.ok() || !existing.error().is_not_found()) return existing;
  PELK_ASSIGN(Key fresh, new_recovery_key());
  PELK_TRY(durable::write(platform::join(drive_root, kSecretFile),
                          std::string_view(reinterpret_cast<const char*>(fresh.data()), fresh.size())));
  return fresh;
}

IoResult<Key> open_local(const std::string& drive_root) {
  const std::string path = platform::join(drive_root, kEnvelopeFile);
  auto text = platform::read_file(path);
  if (!text.ok()) return Err(cannot_read(path, text.error()));
  auto env = Envelope::parse(*text);
  if (!env.ok()) return Err(IoError::other(env.error()));
  // Reads without creating: a newly made secret could not open a stanza sealed earlier.
  PELK_ASSIGN(Key secret, read_local_secret(drive_root));
  auto key = env->open_with_secret(secret);
  if (!key.ok()) return Err(IoError::other(std::string(OpenError::kText)));
  return *key;
}

}  // namespace pelk::envelope
