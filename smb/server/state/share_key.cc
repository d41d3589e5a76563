/*
 * Makes share lookup keys, normalizing last because upper-casing can denormalize text.
 */
#include "smb/server/state/share_key.h"

#include "platform/unicode.h"

namespace pelk::smb {

std::string share_key(std::string_view name) { return platform::to_nfc(platform::to_upper(name)); }

}  // namespace pelk::smb
