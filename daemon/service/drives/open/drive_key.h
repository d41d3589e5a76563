// The key a drive's blocks are sealed with, found in the drive root at open.
//
// Normally the key is sealed in `key.envelope`, opened through the stanza sealed to this Mac with
// the means the app handed down (DEVICE_KEYS). An envelope this Mac can open only through its older
// device secret gains a stanza for this Mac on the way. A drive made before envelopes holds the
// bare 32 bytes in `key`: it is sealed into an envelope and removed. Once an envelope exists, a
// bare `key` beside it is trusted only when it is the key a stanza opened to: a planted or stale
// one would serve the drive, and seal new saves, under a key the envelope does not vouch for.
//
// Thread-safety: the DEVICE_KEYS lock is held only to copy one entry; the fleet opens one drive
// from one thread at a time, so the writes to one root are not raced.
#pragma once

#include <optional>
#include <string>

#include "daemon/core/sealing/cipher/derive.h"
#include "daemon/service/drives/handover/device_keys.h"
#include "platform/result.h"

namespace pelk::service {

struct OpenedKey {
  cipher::Key key{};
  std::optional<std::string> note;  // one line the caller logs
};

// The id a drive opens as: its id file's. A root whose id file is gone while its key envelope is
// there takes the id the envelope is sealed for and writes it back: a freshly minted id would leave
// the envelope refusing the drive for ever. An id file that is there is never overridden.
Result<std::string, std::string> opening_id(const std::string& root);

// root's key for the drive with this id (from its id file); label prefixes every text.
Result<OpenedKey, std::string> drive_key(const std::string& root, const std::string& drive_id, const std::string& label,
                                         const handover::DeviceKeys& keys = handover::device_keys());

// The bare key file: exactly 32 bytes.
Result<cipher::Key, std::string> read_key(const std::string& path);

}  // namespace pelk::service
