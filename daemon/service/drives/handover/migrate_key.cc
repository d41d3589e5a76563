/*
 * Seals a drive's bare key under a device secret and removes the bare copy last. The folder form
 * reads id and key and passes them to the other form, which writes the envelope, opens it again,
 * flushes through settle_sealed and then removes. A failure before that removal returns with the
 * bare key still in place.
 */
#include "daemon/service/drives/handover/migrate_key.h"

#include <sys/stat.h>

#include <algorithm>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/envelope/device_secret.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::service::handover {

Result<void, std::string> migrate_key(const std::string& root, const std::string& drive_id, const envelope::Key& key) {
  auto secret = envelope::local_secret(root);
  if (!secret.ok()) return Err(secret.error().text);
  envelope::Envelope sealed{drive_id};
  if (auto added = sealed.add_secret("device-local", *secret, key); !added.ok()) return Err(added.error().text);
  if (auto written = durable::write(platform::join(root, envelope::kEnvelopeFile), sealed.render()); !written.ok()) {
    return Err(written.error().text);
  }
  // Opened from the folder, not from sealed, so the comparison covers what was really written.
  auto opened = envelope::open_local(root);
  if (!opened.ok() || *opened != key) {
    return Err(std::string("the envelope just written does not open to this drive's key; the bare key is left alone"));
  }
  // key.secret has to be as durable as the envelope: the envelope cannot be opened without it, and
  // the next step drops the bare copy.
  if (auto settled = settle_sealed(root); !settled.ok()) return settled;
  if (auto removed = durable::remove(platform::join(root, "key")); !removed.ok()) return Err(removed.error().text);
  return {};
}

Result<void, std::string> migrate_key(const std::string& folder) {
  const std::string key_path = platform::join(folder, "key");
  auto bare = platform::read_file(key_path);
  if (!bare.ok()) return Err(bare.error().text);
  // The copy below fills a fixed-size key, which a longer file would overrun.
  if (bare->size() != 32) return Err(key_path + " is not 32 bytes");
  envelope::Key key{};
  std::copy(bare->begin(), bare->end(), key.begin());
  auto id = platform::read_file(platform::join(folder, "id"));
  if (!id.ok()) return Err(id.error().text);
  return migrate_key(folder, std::string(platform::trim_white_space(*id)), key);
}

Result<void, std::string> settle_sealed(const std::string& root) {
  if (auto settled = durable::settle(platform::join(root, envelope::kEnvelopeFile)); !settled.ok()) {
    return Err(settled.error().text);
  }
  const std::string secret = platform::join(root, envelope::kSecretFile);
  struct stat st {};
  if (::stat(secret.c_str(), &st) == 0) {
    if (auto settled = durable::settle(secret); !settled.ok()) return Err(settled.error().text);
  }
  return {};
}

}  // namespace pelk::service::handover
