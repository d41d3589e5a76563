/*
 * Words a store failure; for Missing, message is the object's key.
 */
#include "daemon/core/durability/snapshot/store_error.h"

namespace pelk::snapshot {

std::string StoreError::text() const {
  if (kind == Kind::Missing) return "no object at " + message;
  return message;
}

}  // namespace pelk::snapshot
