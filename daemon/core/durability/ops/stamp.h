// The tail a failed operation's log line ends with, naming its id and its class.
#pragma once

#include <string>

#include "daemon/core/durability/ops/failure_class.h"
#include "daemon/core/durability/ops/op_id.h"

namespace pelk::ops {

// " [op a1b2c3000005, class transport]", with the leading blank, for appending to a line.
std::string stamp(OpId op, FailureClass failure);

}  // namespace pelk::ops
