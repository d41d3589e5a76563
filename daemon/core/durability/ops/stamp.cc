/*
 * Joins an operation's id and failure class into one bracketed log tail.
 */
#include "daemon/core/durability/ops/stamp.h"

namespace pelk::ops {

std::string stamp(OpId op, FailureClass failure) {
  return " [op " + op.display() + ", class " + std::string(failure.display()) + "]";
}

}  // namespace pelk::ops
