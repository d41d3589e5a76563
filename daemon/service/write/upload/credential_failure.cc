/*
 * Builds the log text and next delay for an upload round without a credential, using the capped
 * doubling from owed.
 */
#include "daemon/service/write/upload/credential_failure.h"

#include "daemon/service/write/upload/owed.h"

namespace pelk::service::upload {

CredentialFailure ship_credential_failure(std::string_view text, bool terminal, std::chrono::nanoseconds delay) {
  if (terminal) {
    return {delay,
            "the gateway refused this drive's credential and that is not an outage, so shipping will not be retried "
            "on this session: " +
                std::string(text),
            true};
  }
  // Doubled before the text is built, so the message names the wait returned: 20 s gives 40 s, 40
  // s gives 60 s.
  const auto next = doubled(delay);
  return {next,
          "nothing can be shipped and no manifest published: " + std::string(text) + "; retrying in " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(next).count()) + "s",
          false};
}

}  // namespace pelk::service::upload
