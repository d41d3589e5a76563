/*
 * Turns a recorded upload by another Mac into a refusal for the client. `refuse_on` locks the
 * drive's query connection, checks that its index is open and asks `refuse`, then turns an index
 * error into a sentence with its failure class.
 */
#include "daemon/service/read/files/uploading_elsewhere.h"

#include <mutex>
#include <string>

#include "daemon/core/index/key.h"
#include "daemon/service/serve/bench/bench_controls.h"

namespace pelk::service::uploads {

index::IndexResult<std::optional<wire::Refusal>> refuse(index::Index& index, int64_t id) {
  // An empty optional means no refusal; the bench control answers so before the index is asked.
  if (bench_controls().no_upload_refusal) return std::optional<wire::Refusal>();
  PELK_ASSIGN(auto upload, index.remote_upload(id));
  if (!upload) return std::optional<wire::Refusal>();
  return std::optional<wire::Refusal>(
      wire::Refusal{upload->refusal(index::now_millis()), ops::FailureClass::AppCompat, kUploadingElsewhere});
}

Result<std::optional<wire::Refusal>, wire::OpError> refuse_on(Daemon& drive, int64_t id) {
  std::lock_guard<std::mutex> hold(drive.queries.lock);
  if (!drive.queries.index) return Err(wire::OpError(wire::Sentence{drive.label + ": this drive's index is not open"}));
  auto refused = refuse(*drive.queries.index, id);
  if (!refused.ok()) {
    return Err(wire::OpError(
        wire::Sentence{refused.error().display(), ops::FailureClass::of_index(refused.error())}));
  }
  return std::move(refused).value();
}

}  // namespace pelk::service::uploads
