/*
 * Reads a drive's key from its root folder, trying the envelope first and the bare key file
 * second.
 */
#include "daemon/service/open/drive_key.h"

#include <sys/stat.h>

#include <cstring>

#include "daemon/core/sealing/envelope/device_secret.h"
#include "platform/files.h"

namespace pelk::service {

Result<cipher::Key, std::string> drive_key(const std::string& root) {
  std::string envelope = platform::join(root, envelope::kEnvelopeFile);
  struct stat st {};
  if (::stat(envelope.c_str(), &st) == 0) {
    auto key = envelope::open_local(root);
    // An envelope that is there but does not open ends the search: the bare key is not tried in
    // its place.
    if (!key.ok()) return Err(envelope + ": " + key.error().text);
    return *key;
  }
  std::string bare = platform::join(root, "key");
  auto text = platform::read_file(bare);
  if (!text.ok()) {
    if (text.error().is_not_found()) {
      return Err(root + " holds neither key.envelope nor key, so this drive's key has not been handed down yet");
    }
    return Err("cannot read " + bare + ": " + std::string(std::strerror(text.error().code)));
  }
  // The copy below takes exactly 32 bytes, so a key file with a trailing newline, 33 bytes, is
  // refused here.
  if (text->size() != cipher::Key{}.size()) return Err(bare + " is not 32 bytes");
  cipher::Key key{};
  std::memcpy(key.data(), text->data(), key.size());
  return key;
}

}  // namespace pelk::service
