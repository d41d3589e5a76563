// Publications: one outbox operation becomes a version at the gateway. Many packs are first
// promoted in batches of 512; a manifest above 1 MiB is staged in the workspace and named by its
// SHA-256; the gateway's answer becomes an outbox::PublishOutcome.
//
// Thread-safety: the call blocks its thread; the promotion counter belongs to the caller.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "daemon/core/publication/outbox/publish.h"
#include "daemon/remote/gateway/gateway.h"
#include "daemon/remote/s3/r2.h"
#include "platform/clock.h"

namespace pelk::gateway {

inline constexpr uint64_t kPromoteAbove = 512;
inline constexpr uint64_t kPromotionBatch = 512;
inline constexpr uint64_t kInlineManifest = 1048576;

// The drive's workspace client and its key prefix.
struct Workspace {
  const s3::R2* client = nullptr;
  std::string prefix;
};

// Publishes one op. `promoted` counts the request's packs already promoted (from the start of
// its list); it is advanced here, and reset to 0 when the gateway asks for promotion anew. The
// deadline bounds the promotion phase, measured on `clock`.
Result<outbox::PublishOutcome, R2Error> publish_from(const Gateway& gw, std::string_view drive,
                                                     const outbox::PublishRequest& request,
                                                     const std::optional<Workspace>& workspace,
                                                     uint64_t& promoted,
                                                     std::optional<std::chrono::nanoseconds> deadline,
                                                     const platform::NanosClock& clock = platform::monotonic_nanos);

std::string publish_body(const outbox::PublishRequest& request);
Result<outbox::PublishOutcome, R2Error> publish_reply(uint16_t status, std::string_view path,
                                                      const std::string& body);

// The object key a large manifest is staged under: prefix (no trailing "/") + "/m/" + sha256 hex.
std::string staged_manifest_key(std::string_view workspace_prefix, std::span<const uint8_t> manifest);

}  // namespace pelk::gateway
