/*
 * Builds the refusal as status 0xF7, with the caller's context placed inside the E134 text.
 */
#include "daemon/service/drives/recover/no_key_here.h"

namespace pelk::service::recover {

wire::Refusal no_key_here(const std::string& context) {
  return wire::Refusal{"E134: this key opens no drive here (" + context + ")", ops::FailureClass::AppCompat,
                       kNoKeyHere};
}

}  // namespace pelk::service::recover
