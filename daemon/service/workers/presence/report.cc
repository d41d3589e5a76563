/*
 * Sends one presence report and turns a failure at either stage, building the client or making the
 * call, into a kind and a sentence through the same mapping. Nothing is retried here; the caller
 * gets the reply or the failure.
 */
#include "daemon/service/workers/presence/report.h"

namespace pelk::service::presence {

ReportFailure sorted(const gateway::R2Error& error) {
  const std::string r = error.text();
  // Built up front because two branches return it: no HTTP answer, and a status that counts as an
  // outage.
  const ReportFailure unreachable{"unreachable", "the control plane did not answer: " + r};
  if (error.kind == gateway::R2Error::Kind::Http) return unreachable;
  if (error.kind == gateway::R2Error::Kind::Status) {
    const uint16_t s = error.status;
    if (s == 429) {
      return {"throttled", "the control plane asked this Mac to report less often, so this poll has no answer: " + r};
    }
    if (s == 401 || s == 403) {
      return {"denied",
              "the control plane refused this Mac's session, so presence is unknown until the app signs in again: " + r};
    }
    // 429 was taken above, so it stays "throttled". A 404 passes each test and ends as "refused",
    // as does an error that is neither Http nor Status.
    if (s == 408 || (s >= 300 && s <= 399) || (s >= 500 && s <= 599)) return unreachable;
  }
  return {"refused", "the control plane refused the report: " + r};
}

Result<gateway::PresenceReply, ReportFailure> report(std::string_view base, std::string_view token,
                                                     std::string_view drive,
                                                     const std::vector<gateway::FileReport>& files,
                                                     const std::vector<gateway::UploadReport>& uploads) {
  auto client = gateway::Gateway::create(base, token);
  if (!client.ok()) return Err(sorted(client.error()));
  auto answer = gateway::presence_with_uploads(*client, drive, files, uploads);
  if (!answer.ok()) return Err(sorted(answer.error()));
  return std::move(answer).value();
}

}  // namespace pelk::service::presence
