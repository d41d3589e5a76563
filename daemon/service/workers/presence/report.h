// One presence report to the gateway, and what its failure means for presence: each kind of
// failure gives the condition's kind and the sentence a person is shown.
//
// Thread-safety: the call blocks its thread; plain values otherwise.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "daemon/remote/gateway/presence.h"
#include "platform/result.h"

namespace pelk::service::presence {

struct ReportFailure {
  std::string kind;      // "unreachable", "throttled", "denied" or "refused"
  std::string sentence;  // why presence is unknown now
  bool operator==(const ReportFailure&) const = default;
};

ReportFailure sorted(const gateway::R2Error& error);

// Builds the client for `base` with the session token and sends the report.
Result<gateway::PresenceReply, ReportFailure> report(std::string_view base, std::string_view token,
                                                     std::string_view drive,
                                                     const std::vector<gateway::FileReport>& files,
                                                     const std::vector<gateway::UploadReport>& uploads);

}  // namespace pelk::service::presence
