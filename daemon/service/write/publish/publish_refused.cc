/*
 * Copies the refused publications out of the index under its lock, then encodes them as a count
 * followed by three texts for each.
 */
#include "daemon/service/write/publish/publish_refused.h"

#include <mutex>

#include "daemon/core/index/index.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/service/serve/wire/put.h"

namespace pelk::service::publish {

wire::OpResult publish_refused(Daemon& drive) {
  // Filled inside the lock and encoded outside it, so building the reply does not hold up other
  // users of the index.
  std::vector<std::pair<std::string, std::string>> rows;
  {
    std::lock_guard hold(*drive.index_lock);
    auto refused = drive.index->publication_refused();
    if (!refused.ok()) return Err(wire::OpError(wire::Sentence{refused.error().display()}));
    rows = std::move(refused).value();
  }
  wire::Bytes out;
  wire::put_u32(out, static_cast<uint32_t>(rows.size()));
  for (const auto& [file, text] : rows) {
    wire::put_text(out, file);
    wire::put_text(out, gateway::reply_reason(text).value_or(""));
    wire::put_text(out, text);
  }
  return out;
}

}  // namespace pelk::service::publish
