/*
 * Appends one fixed sequence of fields to a request body, with the label made and measured first.
 */
#include "smb/adapter/scratch/actor_trailer.h"

#include "daemon/service/serve/wire/put.h"

namespace pelk::smb::adapter {

SmbResult<void> actor_trailer(std::vector<uint8_t>& body, std::optional<SeenVersion> base, uint64_t caller_value,
                              bool open_here, const std::function<std::string()>& label) {
  const std::string text = label();
  // Checked before the first byte is appended, which is what leaves the body unchanged on failure.
  // It also keeps the 16-bit length below from being cut short.
  if (text.size() > wire::kTextLimit) return Err(SmbError(SmbError::NameInvalid));
  uint8_t flags = 0;
  if (base) flags |= kTrailerHasBase;
  if (open_here) flags |= kTrailerOpenHere;
  wire::put_u8(body, flags);
  wire::put_u64(body, base ? base->item : 0);
  wire::put_u64(body, base ? base->version : 0);
  wire::put_u16(body, static_cast<uint16_t>(text.size()));
  body.insert(body.end(), text.begin(), text.end());
  wire::put_u64(body, caller_value);
  return {};
}

}  // namespace pelk::smb::adapter
