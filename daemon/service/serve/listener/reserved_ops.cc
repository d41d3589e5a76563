/*
 * Takes an operation's refusal text from its entry in the op table.
 */
#include "daemon/service/serve/listener/reserved_ops.h"

#include "daemon/service/serve/wire/op_table.h"

namespace pelk::listener {

std::optional<std::string_view> reserved_refusal(uint8_t op) {
  std::optional<service::OpEntry> entry = service::find_op(op);
  // An op the table lacks gets no refusal either.
  if (!entry || entry->app_only.empty()) return std::nullopt;
  return entry->app_only;
}

}  // namespace pelk::listener
