/*
 * Builds the callback that stores one payload and returns its key, or an error text. Each call
 * takes the current client afresh, stores through it, then updates the pass counters and the
 * drive's reach from the outcome. Without a live client it returns before any counter moves; a
 * failed store, including a missing workspace lease, sets backend_failed.
 */
#include "daemon/service/write/upload/payload_sink.h"

#include <optional>
#include <string>
#include <utility>

#include "daemon/core/fetch/reach/reach.h"
#include "daemon/core/index/blocks/pack_key.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/lease/live_r2.h"
#include "daemon/remote/s3/yielding_pacer.h"
#include "daemon/service/drives/credentials/layout_slot.h"

namespace pelk::service::upload {

using Stored = std::pair<std::string, s3::Timed>;

pelk::upload::Sink payload_sink(Daemon& drive, const Writes& writes, pelk::upload::UploadBuffer& buffer,
                                PassCounters& counters) {
  // Worked out here and captured by value, so the sink does not need `writes` to outlive this
  // call.
  const bool workspace = std::holds_alternative<WorkspaceWrites>(writes);
  return [&drive, workspace, &buffer,
          &counters](const pelk::upload::Payload& payload) -> Result<std::string, std::string> {
    lease::Current current = drive.live->client();
    auto* client = std::get_if<lease::Client>(&current);
    if (!client) return Err(std::get<std::string>(current));

    std::optional<s3::YieldingPacer> paced;
    if (buffer.yields()) paced.emplace(buffer.pacer());
    s3::Pacer* pacer = paced ? &*paced : nullptr;
    counters.in_flight.fetch_add(1);
    auto stored = drive.live->call<Stored>(*client, [&](const s3::R2& r2) -> Result<Stored, s3::R2Error> {
      if (!workspace) return r2.put_payload(payload.bytes, pacer);
      // Read inside the callback, so a repeated attempt uses the lease held by then.
      std::optional<Leased> lease = drive.layout ? drive.layout->get() : std::nullopt;
      if (!lease || !lease->write_client) return Err(s3::R2Error::config(kNoWorkspaceCredential));
      return lease->write_client->put_payload(payload.bytes, pacer);
    });
    counters.in_flight.fetch_sub(1);

    if (!stored.ok()) {
      const std::string text = stored.error().text();
      if (drive.reach) drive.reach->fail(gateway::fault_of(stored.error()), 0, text);
      counters.backend_failed.store(true);
      return Err(text);
    }
    const std::string& key = stored->first;
    if (workspace) {
      // The store has succeeded by now, but a key of the wrong form returns an error without
      // counting as landed or setting backend_failed.
      if (!outbox::committed_pack_key(key)) return Err(key + " is not a workspace pack key, so it is not recorded");
      counters.landed.fetch_add(1);
      if (drive.reach) drive.reach->answered();
    } else {
      counters.landed.fetch_add(1);
      if (drive.reach) drive.reach->ok();
    }
    (*client)->heard();
    return key;
  };
}

}  // namespace pelk::service::upload
