/*
 * Replaces a drive folder's bare key file with an envelope sealed to the device's local secret.
 * The steps run so that the bare key is removed last, after the envelope has been written and
 * opened again; a failure before that leaves the bare key in place.
 */
#include "daemon/service/handover/migrate_key.h"

#include <algorithm>

#include "daemon/core/durability/durable/durable.h"
#include "daemon/core/sealing/envelope/device_secret.h"
#include "daemon/core/sealing/envelope/envelope.h"
#include "platform/files.h"
#include "platform/text.h"

namespace pelk::service::handover {

Result<void, std::string> migrate_key(const std::string& folder) {
  const std::string key_path = platform::join(folder, "key");
  auto bare = platform::read_file(key_path);
  if (!bare.ok()) return Err(bare.error().text);
  if (bare->size() != 32) return Err(key_path + " is not 32 bytes");
  envelope::Key key{};
  std::copy(bare->begin(), bare->end(), key.begin());
  auto id = platform::read_file(platform::join(folder, "id"));
  if (!id.ok()) return Err(id.error().text);
  auto secret = envelope::local_secret(folder);
  if (!secret.ok()) return Err(secret.error().text);
  // White space around the id, such as a final newline, must not become part of the envelope's
  // drive name.
  envelope::Envelope sealed{std::string(platform::trim_white_space(*id))};
  if (auto added = sealed.add_secret("device-local", *secret, key); !added.ok()) return Err(added.error().text);
  if (auto written = durable::write(platform::join(folder, envelope::kEnvelopeFile), sealed.render()); !written.ok()) {
    return Err(written.error().text);
  }
  // Opens from the folder rather than from memory, so the written file itself is tested.
  auto opened = envelope::open_local(folder);
  if (!opened.ok() || *opened != key) {
    return Err(std::string("the envelope just written does not open to this drive's key; the bare key is left alone"));
  }
  if (auto removed = durable::remove(key_path); !removed.ok()) return Err(removed.error().text);
  return {};
}

}  // namespace pelk::service::handover
