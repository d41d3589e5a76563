/*
 * Answers with a trimmed copy of its own, so the result does not depend on the string passed in.
 */
#include "platform/device_name.h"

#include "platform/text.h"

namespace pelk::platform {

std::optional<std::string> givenDeviceName(const char* value) {
  if (!value) return std::nullopt;
  std::string trimmed(trim_white_space(value));
  if (trimmed.empty()) return std::nullopt;
  return trimmed;
}

}  // namespace pelk::platform
