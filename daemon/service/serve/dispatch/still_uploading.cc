/*
 * Swaps an operation's error for one fixed, readable refusal when its text contains the index's
 * held-upload marker, keeping any other.
 */
#include "daemon/service/serve/dispatch/still_uploading.h"

#include <string>
#include <utility>

#include "daemon/core/index/uploads/uploads.h"

namespace pelk::service {

wire::OpError worded(wire::OpError error) {
  if (wire::text_of(error).find(index::uploads::kHeld) == std::string::npos) return error;
  return wire::Refusal{std::string(kStillUploadingText), ops::FailureClass::AppCompat, kStillUploadingStatus};
}

}  // namespace pelk::service
