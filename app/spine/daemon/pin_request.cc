/*
 * Encodes the request as nine bytes: the id's eight, then the choice.
 */
#include "app/spine/daemon/pin_request.h"

#include "daemon/service/serve/wire/put.h"

namespace pelk::app {

Bytes pinRequest(uint64_t id, bool keepOffline) {
  Bytes out;
  wire::put_u64(out, id);
  wire::put_u8(out, keepOffline ? 1 : 0);
  return out;
}

}  // namespace pelk::app
