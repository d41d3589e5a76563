/*
 * Delegates to the platform's random UUID generator, asking for lowercase hex digits.
 */
#include "daemon/core/index/outbox/op_id.h"

#include "platform/random.h"

namespace pelk::outbox {

std::string mint_op_id() { return platform::random_uuid(platform::HexCase::lower); }

}  // namespace pelk::outbox
