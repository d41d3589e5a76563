/*
 * Reads the fence row keyed only = 0, answering 1 when that row is absent.
 */
#include "daemon/core/index/outbox/fence.h"

namespace pelk::outbox {

index::IndexResult<uint64_t> incarnation(sql::Conn& conn) {
  PELK_ASSIGN(auto found, conn.query_int("SELECT incarnation FROM publication_fence WHERE only = 0"));
  return static_cast<uint64_t>(found.value_or(1));
}

}  // namespace pelk::outbox
