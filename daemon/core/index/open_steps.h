// The open's set-up as an ordered list of steps, each idempotent (it looks before it writes), so an
// open that stops half-way leaves an index the next open finishes, and a later migration slots in
// by adding one entry at its place.
#pragma once

#include <vector>

#include "daemon/core/index/error.h"
#include "daemon/core/index/sql/sql.h"

namespace pelk::index {

struct OpenStep {
  const char* name;
  IndexResult<void> (*run)(sql::Conn& conn);
};

// In the order the open runs them: the floor, the migrations of files, the schema text, the
// migrations of tables it creates, the residency triggers, name search, retention, name keys, and
// last the schema stamp.
const std::vector<OpenStep>& open_steps();

}  // namespace pelk::index
